#include "platform/terminal_renderer.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/standard_streams.h"

namespace tresk::platform {

namespace {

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
  TerminalRenderer(OutputSink sink, base::Charset charset, int terminalRows)
      : sink_(std::move(sink)),
        charset_(charset),
        terminalRows_(std::max(terminalRows, kScreenRows)) {}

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
    for (int row = 1; row < kScreenRows; ++row)
      shown_[static_cast<std::size_t>(row - 1)] = std::move(shown_[static_cast<std::size_t>(row)]);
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
      if (text == shown_[static_cast<std::size_t>(row - 1)]) continue;
      const std::string_view visible = TrimmedRight(text);
      if (cursorRow_ != base_ + row - 1 || cursorColumn_ != 1) out_ += CursorTo(base_ + row - 1, 1);
      out_ += base::ShownText(visible, charset_);
      cursorRow_ = 0;  // somewhere along the row just drawn
      if (visible.size() < static_cast<std::size_t>(kScreenColumns)) out_ += "\x1b[K";
      shown_[static_cast<std::size_t>(row - 1)] = std::move(text);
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
  base::Charset charset_;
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
  PlainRenderer(OutputSink sink, base::Charset charset)
      : sink_(std::move(sink)), charset_(charset) {}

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
    sink_(base::ShownText(line, charset_) + "\n");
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
  base::Charset charset_;
  // The lines printed since the last whole-screen clear, and those before it; while the new
  // lines repeat the old ones from the top they are not written again.
  std::vector<std::string> previousBlock_;
  std::vector<std::string> currentBlock_;
  bool repeating_ = false;
  std::size_t matched_ = 0;
};

}  // namespace

std::unique_ptr<ScreenRenderer> MakeTerminalRenderer(OutputSink sink, base::Charset charset,
                                                     int terminalRows) {
  return std::make_unique<TerminalRenderer>(std::move(sink), charset, terminalRows);
}

std::unique_ptr<ScreenRenderer> MakePlainRenderer(OutputSink sink, base::Charset charset) {
  return std::make_unique<PlainRenderer>(std::move(sink), charset);
}

std::unique_ptr<ScreenRenderer> RendererForStandardOutput() {
  const base::Charset charset = OutputCharset();
  if (const std::optional<int> rows = DrawingTerminalRows()) {
    return MakeTerminalRenderer(WriteStandardOutput, charset, *rows);
  }
  return MakePlainRenderer(WriteStandardOutput, charset);
}

}  // namespace tresk::platform
