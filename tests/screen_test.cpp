/*
 * Exercises the 25 by 80 text screen on local Screen objects, so no state passes from one test to
 * the next. Text is printed at the cursor, then rows, cursor and view port are read back. The
 * tests fix how printing wraps and scrolls, how the view port limits both scrolling and cursor
 * moves, and which positions are refused.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "base/run_error.h"

namespace tresk::platform {
namespace {

std::string Padded(const std::string& text) {
  return text + std::string(kScreenColumns - text.size(), ' ');
}

TEST(Screen, StartsBlankWithWholeViewAndCursorHome) {
  Screen screen;
  EXPECT_EQ(screen.ViewTop(), 1);
  EXPECT_EQ(screen.ViewBottom(), 25);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  for (int row = 1; row <= kScreenRows; ++row) EXPECT_EQ(screen.Row(row), Padded(""));
}

TEST(Screen, PrintStaysOnRowAndPrintLineGoesToNextRow) {
  Screen screen;
  screen.Print("Progress");
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 9);
  screen.PrintLine("  0%");
  EXPECT_EQ(screen.Row(1), Padded("Progress  0%"));
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

// The second text is one character shorter than the first, so the percent sign in column 16
// survives: printing does not blank the rest of the row.
TEST(Screen, PrintingOverwritesInPlaceAfterLocate) {
  Screen screen;
  screen.Locate(10, 1);
  screen.Print("Progress    100%");
  screen.Locate(10, 1);
  screen.Print("Progress     13");
  EXPECT_EQ(screen.Row(10), Padded("Progress     13%"));
}

TEST(Screen, LongTextWrapsAtColumn80) {
  Screen screen;
  const std::string text = std::string(80, 'a') + "bc";
  screen.PrintLine(text);
  EXPECT_EQ(screen.Row(1), std::string(80, 'a'));
  EXPECT_EQ(screen.Row(2), Padded("bc"));
  EXPECT_EQ(screen.CursorRow(), 3);
}

// The wrap is put off until a further character arrives. If it came at once, a full row with a
// line end would leave an empty row behind it.
TEST(Screen, FullRowFollowedByLineEndTakesOneRow) {
  Screen screen;
  screen.PrintLine(std::string(80, 'x'));
  EXPECT_EQ(screen.CursorRow(), 2);
  screen.PrintLine("next");
  EXPECT_EQ(screen.Row(2), Padded("next"));
  // Without a line end the cursor waits in column 80 until the next character.
  screen.Print(std::string(80, 'y'));
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorColumn(), 80);
  screen.Print("z");
  EXPECT_EQ(screen.Row(4), Padded("z"));
}

TEST(Screen, ScrollingMovesOnlyTheViewPort) {
  Screen screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    screen.Locate(row, 1);
    screen.Print("row " + std::to_string(row));
  }
  screen.SetViewPort(10, 24);
  screen.Locate(24, 1);
  // The old row 10 is lost, rows 11 to 24 move up by one, and the cursor stays on the blank bottom
  // row. Rows 9 and 25 lie outside the view port and keep their text.
  screen.PrintLine("new 24");  // fills row 24, then scrolls 10..24
  EXPECT_EQ(screen.Row(9), Padded("row 9"));
  EXPECT_EQ(screen.Row(10), Padded("row 11"));
  EXPECT_EQ(screen.Row(23), Padded("new 24"));
  EXPECT_EQ(screen.Row(24), Padded(""));
  EXPECT_EQ(screen.Row(25), Padded("row 25"));
  EXPECT_EQ(screen.CursorRow(), 24);
}

TEST(Screen, WholeScreenScrollsAtRow25) {
  Screen screen;
  for (int line = 1; line <= 30; ++line) screen.PrintLine("line " + std::to_string(line));
  EXPECT_EQ(screen.Row(1), Padded("line 7"));
  EXPECT_EQ(screen.Row(24), Padded("line 30"));
  EXPECT_EQ(screen.Row(25), Padded(""));
  EXPECT_EQ(screen.CursorRow(), 25);
}

TEST(Screen, ClearViewPortBlanksOnlyItsRows) {
  Screen screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    screen.Locate(row, 1);
    screen.Print("x");
  }
  screen.SetViewPort(10, 24);
  // SetViewPort has put the cursor at the start of row 10, so this text falls inside the area to
  // be cleared.
  screen.Print("abc");
  screen.ClearViewPort();
  EXPECT_EQ(screen.CursorRow(), 10);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.Row(9), Padded("x"));
  for (int row = 10; row <= 24; ++row) EXPECT_EQ(screen.Row(row), Padded("")) << row;
  EXPECT_EQ(screen.Row(25), Padded("x"));
}

TEST(Screen, SetViewPortPutsCursorOnItsTopRow) {
  Screen screen;
  screen.Locate(5, 7);
  screen.SetViewPort(10, 24);
  EXPECT_EQ(screen.CursorRow(), 10);
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.SetWholeScreenView();
  EXPECT_EQ(screen.CursorRow(), 1);
}

TEST(Screen, IllegalPositionsAndViewPortsStopTheRun) {
  Screen screen;
  screen.SetViewPort(10, 24);
  struct Case {
    int row, column;
  };
  // Row 25 is on the screen but below the view port, so it is refused just like row 9. Columns run
  // from 1 to 80.
  for (const Case& c : {Case{9, 1}, Case{25, 1}, Case{10, 0}, Case{10, 81}}) {
    try {
      screen.Locate(c.row, c.column);
      ADD_FAILURE() << c.row << "," << c.column;
    } catch (const base::RunError& error) {
      EXPECT_EQ(error.failure(), "Illegal function call");
    }
  }
  EXPECT_THROW(screen.SetViewPort(0, 5), base::RunError);
  EXPECT_THROW(screen.SetViewPort(5, 26), base::RunError);
  // The top row may not lie below the bottom row, even when both are on the screen.
  EXPECT_THROW(screen.SetViewPort(12, 11), base::RunError);
  EXPECT_THROW(screen.Row(0), base::RunError);
  // A refused change leaves things as they were.
  EXPECT_EQ(screen.ViewTop(), 10);
  EXPECT_EQ(screen.ViewBottom(), 24);
  EXPECT_NO_THROW(screen.Locate(24, 80));
}

// Control characters and bytes above 0x7F each take one cell and come back without any conversion.
TEST(Screen, KeepsBytesAsTheyAre) {
  Screen screen;
  const std::string box = "\xC9\xCD\xBB\x01";
  screen.Print(box);
  EXPECT_EQ(screen.Row(1).substr(0, 4), box);
}

}  // namespace
}  // namespace tresk::platform
