/*
 * Checks what a Screen sends out through its two renderers, given the same kind of printing,
 * clearing and cursor moves. The plain renderer's bytes are collected in a string and compared
 * directly. The terminal renderer's bytes go into a small model of a terminal, and the tests then
 * look at the rows, the scrollback and the cursor instead of the exact sequences. PlayRun supplies
 * the traffic of a complete run to both, so one script shows the plain output dropping repeats and
 * the terminal output keeping the report in order.
 */
#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/screen.h"

namespace tresk::platform {
namespace {

// The part of a terminal the drawing relies on: cursor positioning, erase to end of line,
// clearing, carriage return and line feed with scrolling into the scrollback.
class FakeTerminal {
 public:
  // One byte fills one cell, so characters beyond ASCII have to arrive in a single-byte charset.
  // The report test therefore draws in Cp437, while the in-place test can use Utf8 because its
  // text is plain ASCII.
  explicit FakeTerminal(int rows)
      : rows_(rows), grid_(static_cast<std::size_t>(rows), std::string(kScreenColumns, ' ')) {}

  // Applies the bytes in order to the grid and the cursor. An escape sequence has to be complete
  // within one call, since nothing is carried over to the next. A failed ASSERT leaves this method
  // only; the test is marked as failed but runs on.
  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\x1b') {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        std::size_t end = i + 2;
        while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end]))) ++end;
        ASSERT_LT(end, bytes.size());
        // For "\x1b[10;1H" the parameters are "10;1" and the final byte is 'H'. Setting i to the
        // final byte lets the loop's increment step past it.
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end;
      } else if (c == '\r') {
        column_ = 1;
      } else if (c == '\n') {
        // On the bottom row the cursor stays and the text moves: the top row goes to the
        // scrollback and a blank one joins at the bottom. The column is kept in either case, as
        // only a carriage return resets it.
        if (row_ == rows_) {
          scrollback_.push_back(grid_.front());
          grid_.erase(grid_.begin());
          grid_.emplace_back(kScreenColumns, ' ');
        } else {
          ++row_;
        }
      } else {
        // The cast matters where char is signed: 0xBA would be negative there and be taken for a
        // control byte.
        ASSERT_GE(static_cast<unsigned char>(c), 0x20) << "raw control byte";
        // After text in the last column the cursor stands one beyond it, which is allowed. Only a
        // further character fails, as the model does not wrap lines.
        ASSERT_LE(column_, kScreenColumns) << "text beyond column 80";
        grid_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] = c;
        ++column_;
      }
    }
  }

  // Everything the terminal ever showed that is still there, scrollback first, blanks trimmed.
  std::vector<std::string> AllLines() const {
    std::vector<std::string> lines;
    for (const auto& part : {scrollback_, grid_}) {
      for (std::string line : part) {
        // For a blank row the search returns npos, and npos + 1 wraps to 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
      }
    }
    return lines;
  }
  // Rows count from 1, as in the cursor sequences; the grid counts from 0.
  std::string Row(int row) const { return grid_[static_cast<std::size_t>(row - 1)]; }
  int row() const { return row_; }
  int column() const { return column_; }
  std::size_t scrolled() const { return scrollback_.size(); }

 private:
  void Control(std::string_view parameters, char final) {
    if (final == 'H') {
      const std::size_t semicolon = parameters.find(';');
      // Missing parameters mean 1: an empty string homes the cursor, "5" goes to row 5, column 1,
      // and "10;1" gives both.
      row_ = parameters.empty() ? 1 : std::stoi(std::string(parameters.substr(0, semicolon)));
      column_ = semicolon == std::string_view::npos
                    ? 1
                    : std::stoi(std::string(parameters.substr(semicolon + 1)));
      ASSERT_GE(row_, 1);
      ASSERT_LE(row_, rows_);
    } else if (final == 'J') {
      // Only the clearing of the whole screen is accepted. It leaves the cursor and the scrollback
      // as they are.
      ASSERT_EQ(parameters, "2");
      for (std::string& line : grid_) line.assign(kScreenColumns, ' ');
    } else if (final == 'K') {
      ASSERT_TRUE(parameters.empty());
      // Erases from the cursor to the end of the row without moving the cursor. With the cursor
      // beyond the last column the loop does nothing.
      for (int column = column_; column <= kScreenColumns; ++column) {
        grid_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column - 1)] = ' ';
      }
    } else {
      FAIL() << "unexpected sequence " << parameters << final;
    }
  }

  int rows_;
  std::vector<std::string> grid_;
  std::vector<std::string> scrollback_;
  int row_ = 1;
  int column_ = 1;
};

// The screen traffic of a whole run: banner, status lines, banner again, progress, and the
// report typed on the cleared screen.
void PlayRun(Screen& screen, int reportLines) {
  // Prints nine lines, with "Attribution" on the fourth, so the cursor ends on row 10, where
  // progress and the report begin.
  auto banner = [&screen] {
    screen.SetWholeScreenView();
    screen.ClearViewPort();
    screen.PrintLine("ODAX Network Log Analyser 5.60.00");
    screen.PrintLine(std::string(33, '='));
    for (int line = 3; line <= 9; ++line) screen.PrintLine(line == 4 ? "Attribution" : "");
  };
  banner();
  for (const char* status : {"Decoding Network Configuration", "Loading Network Configuration"}) {
    screen.SetWholeScreenView();
    screen.Locate(9, 1);
    // Blanks row 9 first, so that a shorter status leaves no rest of a longer one behind.
    screen.PrintLine(std::string(78, ' '));
    screen.Locate(9, 1);
    screen.PrintLine(status);
    screen.SetViewPort(10, 24);
    screen.ClearViewPort();
  }
  // Also brings back the whole-screen view after the status loop has narrowed it to rows 10 to 24;
  // the clearing before the report relies on that.
  banner();
  for (const char* progress : {"Progress      0%", "Progress     13%"}) {
    screen.Locate(10, 1);
    screen.Print(progress);
  }
  screen.ClearViewPort();
  screen.PrintLine("ODAX Network Log Analyser 5.60.00");
  screen.PrintLine(std::string(33, '='));
  for (int line = 3; line <= 9; ++line) screen.PrintLine(line == 4 ? "Attribution" : "");
  for (int line = 1; line <= reportLines; ++line) {
    screen.PrintLine("\xBA report line " + std::to_string(line) + " \xBA");
  }
  // The run ends with the cursor at the top left, so a renderer that left it there would put the
  // prompt over the report.
  screen.Locate(1, 1);
  screen.Finish();
}

TEST(PlainRenderer, WritesCompleteLinesOnceWithoutEscapes) {
  std::string out;
  Screen screen;
  screen.SetRenderer(
      MakePlainRenderer([&out](std::string_view bytes) { out += bytes; }, base::Charset::Cp437));
  PlayRun(screen, 2);
  const std::string banner = "ODAX Network Log Analyser 5.60.00\n" + std::string(33, '=') + "\n\n" +
                             "Attribution\n\n\n\n\n\n";
  // The banner is printed three times but expected once, and each status line once. The blanking
  // of row 9 leaves no line of its own, and progress, printed without a line end, does not appear.
  EXPECT_EQ(out, banner +
                     "Decoding Network Configuration\n"
                     "Loading Network Configuration\n"
                     "\xBA report line 1 \xBA\n"
                     "\xBA report line 2 \xBA\n");
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.find("Progress"), std::string::npos);
}

TEST(PlainRenderer, ShowsWhatFollowsARepeatedStart) {
  std::string out;
  Screen screen;
  screen.SetRenderer(
      MakePlainRenderer([&out](std::string_view bytes) { out += bytes; }, base::Charset::Cp437));
  screen.ClearViewPort();
  screen.PrintLine("title");
  screen.PrintLine("first");
  // The second start repeats "title", which is not written again. "other" differs from "first" at
  // the same place, so output resumes there.
  screen.ClearViewPort();
  screen.PrintLine("title");
  screen.PrintLine("other");
  screen.Locate(3, 1);
  // The message is printed right behind this text on the same row, yet only "message" may come
  // out.
  screen.Print("Progress     13%");
  screen.PrintLine("message");
  screen.PrintLine("*** Fatal Error - stop ***");
  screen.Finish();
  EXPECT_EQ(out, "title\nfirst\nother\nmessage\n*** Fatal Error - stop ***\n");
}

TEST(PlainRenderer, WritesTheCharsetAsked) {
  for (const auto& [charset, expected] : {std::pair{base::Charset::Utf8, "\u2554\u2550\u2557\n"},
                                          std::pair{base::Charset::Ascii, "+=+\n"},
                                          std::pair{base::Charset::Cp437, "\xC9\xCD\xBB\n"}}) {
    std::string out;
    Screen screen;
    screen.SetRenderer(
        MakePlainRenderer([&out](std::string_view bytes) { out += bytes; }, charset));
    screen.PrintLine("\xC9\xCD\xBB");
    // Compared without a call to Finish and with the screen still alive, so the line has to be
    // written as soon as it is complete.
    EXPECT_EQ(out, expected);
  }
}

// The parameter is the number of rows of the terminal.
class TerminalRendererTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminalRendererTest, ScrolledReportStaysInOrderAndThePromptComesBelowIt) {
  const int rows = GetParam();
  FakeTerminal terminal(rows);
  Screen screen;
  screen.SetRenderer(MakeTerminalRenderer([&](std::string_view bytes) { terminal.Feed(bytes); },
                                          base::Charset::Cp437, rows));
  PlayRun(screen, 40);

  const std::vector<std::string> lines = terminal.AllLines();
  std::size_t first = 0;
  while (first < lines.size() && lines[first] != "\xBA report line 1 \xBA") ++first;
  // Asks for one line more than the 40 of the report, because the cursor's line right below it is
  // read at the end.
  ASSERT_LT(first + 40, lines.size());
  for (std::size_t line = 1; line <= 40; ++line) {
    EXPECT_EQ(lines[first + line - 1], "\xBA report line " + std::to_string(line) + " \xBA");
  }
  // The report's heading stands right above it.
  EXPECT_EQ(lines[first - 9], "ODAX Network Log Analyser 5.60.00");
  // The cursor waits on the first row below the last report line.
  const std::size_t cursorLine = terminal.scrolled() + static_cast<std::size_t>(terminal.row()) - 1;
  // Scrollback lines plus the cursor's row, less 1, give its index in AllLines. With the title at
  // index 0, first is 9 and the cursor belongs at 49: on row 25 of 25, that means 25 lines
  // scrolled away.
  EXPECT_EQ(cursorLine, first + 40);
  EXPECT_EQ(terminal.column(), 1);
  EXPECT_EQ(lines[cursorLine], "");
}

TEST_P(TerminalRendererTest, ProgressUpdatesRow10InPlace) {
  const int rows = GetParam();
  FakeTerminal terminal(rows);
  // Declared before the screen: the screen's last flush on destruction still writes here.
  std::vector<std::string> writes;
  Screen screen;
  screen.SetRenderer(MakeTerminalRenderer(
      [&](std::string_view bytes) {
        writes.emplace_back(bytes);
        terminal.Feed(bytes);
      },
      base::Charset::Utf8, rows));
  screen.ClearViewPort();
  // Homing takes 3 bytes and clearing 4. Clearing does not move the cursor, so both are needed to
  // start at the top left.
  EXPECT_EQ(writes.front().substr(0, 7), "\x1b[H\x1b[2J");
  for (int line = 1; line <= 9; ++line) screen.PrintLine("banner " + std::to_string(line));
  for (const char* progress : {"Progress      0%", "Progress     13%", "Progress     25%"}) {
    // Emptied before each update, so the check below proves that this very Print wrote something
    // without waiting for a line end.
    writes.clear();
    screen.Locate(10, 1);
    screen.Print(progress);
    // Shown at once, on row 10, with the banner above it untouched.
    ASSERT_FALSE(writes.empty());
    // Each progress text is 16 characters long and so covers the previous one completely.
    EXPECT_EQ(terminal.Row(10).substr(0, 16), progress);
    EXPECT_EQ(terminal.Row(9).substr(0, 8), "banner 9");
    EXPECT_EQ(terminal.Row(1).substr(0, 8), "banner 1");
  }
  EXPECT_EQ(terminal.scrolled(), 0u);
}

// The heading and report come to 49 lines, more than either height, so both sizes have to scroll.
INSTANTIATE_TEST_SUITE_P(Sizes, TerminalRendererTest, ::testing::Values(25, 40));

TEST(TerminalRenderer, DrawsBoxCharactersInTheCharset) {
  std::string out;
  Screen screen;
  screen.SetRenderer(MakeTerminalRenderer([&out](std::string_view bytes) { out += bytes; },
                                          base::Charset::Utf8, 25));
  screen.PrintLine("\xC9\xCD\xBB");
  // Searches instead of comparing the whole output, since cursor sequences may surround the text.
  EXPECT_NE(out.find("\u2554\u2550\u2557"), std::string::npos);
  std::string ascii;
  Screen other;
  other.SetRenderer(MakeTerminalRenderer([&ascii](std::string_view bytes) { ascii += bytes; },
                                         base::Charset::Ascii, 25));
  other.PrintLine("\xC9\xCD\xBB");
  EXPECT_NE(ascii.find("+=+"), std::string::npos);
}

}  // namespace
}  // namespace tresk::platform
