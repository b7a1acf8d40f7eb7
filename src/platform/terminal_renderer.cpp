#include "platform/terminal_renderer.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace tresk::platform {

namespace {

// What each code page 437 byte looks like on the screen, as Unicode. The control bytes have
// their screen glyphs; 0 shows as a blank.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string_view TrimmedRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

bool OnlyBlanks(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

class TerminalRenderer : public ScreenRenderer {
 public:
  TerminalRenderer(OutputSink sink, bool utf8, int terminalRows)
      : sink_(std::move(sink)), utf8_(utf8), terminalRows_(std::max(terminalRows, kScreenRows)) {}

  void Changed(const Screen& screen) override {
    Start();
    const bool drawn = Sync(screen);
    const int row = base_ + screen.CursorRow() - 1;
    const int column = std::min(screen.CursorColumn(), kScreenColumns);
    // Only when drawing moved the terminal's cursor or the screen's cursor moved.
    if (drawn || row != cursorRow_ || column != cursorColumn_) {
      out_ += CursorTo(row, column);
      cursorRow_ = row;
      cursorColumn_ = column;
    }
    Flush();
  }

  void AboutToScroll(const Screen& screen, int top, int bottom) override {
    if (top != 1 || bottom != kScreenRows) return;  // a band scrolls by being redrawn
    Start();
    Sync(screen);
    if (base_ + kScreenRows <= terminalRows_) {
      // Room below on a tall terminal: the screen moves down one terminal row instead.
      ++base_;
    } else {
      out_ += CursorTo(terminalRows_, 1);
      out_ += "\r\n";
    }
    cursorRow_ = 0;
    for (int row = 1; row < kScreenRows; ++row) shown_[row - 1] = std::move(shown_[row]);
    shown_[kScreenRows - 1] = std::string(kScreenColumns, ' ');
  }

  void Finish(const Screen& screen) override {
    if (!started_ || finished_) return;
    Sync(screen);
    int last = kScreenRows;
    while (last > 0 && OnlyBlanks(screen.Row(last))) --last;
    if (last == 0) {
      out_ += CursorTo(base_, 1);
    } else {
      out_ += CursorTo(base_ + last - 1, 1);
      out_ += "\r\n";
    }
    Flush();
    cursorRow_ = 0;
    finished_ = true;
  }

 private:
  void Start() {
    finished_ = false;
    if (started_) return;
    started_ = true;
    out_ += "\x1b[H\x1b[2J";
    cursorRow_ = 0;
    shown_.fill(std::string(kScreenColumns, ' '));
  }

  // Redraws the rows that differ from what the terminal shows; true when any was drawn.
  bool Sync(const Screen& screen) {
    bool drawn = false;
    for (int row = 1; row <= kScreenRows; ++row) {
      std::string text = screen.Row(row);
      if (text == shown_[row - 1]) continue;
      const std::string_view visible = TrimmedRight(text);
      if (cursorRow_ != base_ + row - 1 || cursorColumn_ != 1) out_ += CursorTo(base_ + row - 1, 1);
      out_ += ScreenBytesOut(visible, utf8_);
      cursorRow_ = 0;  // somewhere along the row just drawn
      if (visible.size() < static_cast<std::size_t>(kScreenColumns)) out_ += "\x1b[K";
      shown_[row - 1] = std::move(text);
      drawn = true;
    }
    return drawn;
  }

  void Flush() {
    if (out_.empty()) return;
    sink_(out_);
    out_.clear();
  }

  OutputSink sink_;
  bool utf8_;
  int terminalRows_;
  // The terminal row that shows row 1 of the screen.
  int base_ = 1;
  bool started_ = false;
  bool finished_ = false;
  // Where the terminal's cursor was last put; row 0 when not known.
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  // What the terminal shows of each screen row.
  std::array<std::string, kScreenRows> shown_;
  std::string out_;
};

class PlainRenderer : public ScreenRenderer {
 public:
  PlainRenderer(OutputSink sink, bool utf8) : sink_(std::move(sink)), utf8_(utf8) {}

  void Changed(const Screen&) override {}

  void Printed(const Screen&, std::string_view text, bool lineEnd) override {
    // Text without a line end is rewritten in place (the progress line); it is never written.
    if (!lineEnd) return;
    const std::string line(text);
    if (!line.empty() && OnlyBlanks(line)) return;
    const bool repeated =
        repeating_ && matched_ < previousBlock_.size() && previousBlock_[matched_] == line;
    if (currentBlock_.size() < static_cast<std::size_t>(kScreenRows)) {
      currentBlock_.push_back(line);
    }
    if (repeated) {
      ++matched_;
      return;
    }
    repeating_ = false;
    sink_(ScreenBytesOut(line, utf8_) + "\n");
  }

  void Cleared(const Screen&, bool wholeScreen) override {
    if (!wholeScreen) return;
    previousBlock_ = std::move(currentBlock_);
    currentBlock_.clear();
    repeating_ = !previousBlock_.empty();
    matched_ = 0;
  }

  void Finish(const Screen&) override {}

 private:
  OutputSink sink_;
  bool utf8_;
  // The lines printed since the last whole-screen clear, and those before it; while the new
  // lines repeat the old ones from the top they are not written again.
  std::vector<std::string> previousBlock_;
  std::vector<std::string> currentBlock_;
  bool repeating_ = false;
  std::size_t matched_ = 0;
};

void WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // standard output has gone away; the run itself goes on
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool NamesUtf8(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c != '-' && c != '_')
      folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded.find("utf8") != std::string::npos;
}

}  // namespace

std::string ScreenBytesOut(std::string_view bytes, bool utf8) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (utf8) {
      AppendUtf8(out, kCp437[byte]);
    } else if (byte == 0) {
      out += ' ';
    } else if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) {
      // 0x80 to 0x9F are letters in code page 437 but C1 controls (0x9B starts a control
      // sequence) on a terminal set for an ISO 8859 character set or the Linux console.
      out += '.';
    } else {
      out += c;
    }
  }
  return out;
}

bool LocaleWantsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return NamesUtf8(value);
  }
  return false;
}

std::unique_ptr<ScreenRenderer> MakeTerminalRenderer(OutputSink sink, bool utf8, int terminalRows) {
  return std::make_unique<TerminalRenderer>(std::move(sink), utf8, terminalRows);
}

std::unique_ptr<ScreenRenderer> MakePlainRenderer(OutputSink sink, bool utf8) {
  return std::make_unique<PlainRenderer>(std::move(sink), utf8);
}

std::unique_ptr<ScreenRenderer> RendererForStandardOutput() {
  const bool utf8 = LocaleWantsUtf8();
  winsize size{};
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
      size.ws_col >= kScreenColumns && size.ws_row >= kScreenRows) {
    return MakeTerminalRenderer(WriteStandardOutput, utf8, size.ws_row);
  }
  return MakePlainRenderer(WriteStandardOutput, utf8);
}

}  // namespace tresk::platform
