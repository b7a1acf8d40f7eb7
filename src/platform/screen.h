#pragma once
// The 80-column, 25-row text screen the program was laid out for, kept as a virtual screen and
// mirrored onto whatever standard output is (a terminal, a pipe, a file) by a renderer.

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace tresk::platform {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

class Screen;

// Receives every change of the virtual screen, to show it somewhere. Only Changed and Finish
// must be given; the other events are there for renderers that follow the text as a stream.
class ScreenRenderer {
 public:
  virtual ~ScreenRenderer() = default;
  // Called after each screen operation with the screen as it now stands.
  virtual void Changed(const Screen& screen) = 0;
  // Text printed at the cursor, as it was printed (before wrapping), and whether a line end
  // followed it. Called before Changed.
  virtual void Printed(const Screen& /*screen*/, std::string_view /*text*/, bool /*lineEnd*/) {}
  // The cursor was put somewhere by Locate or by setting the view port.
  virtual void Moved(const Screen& /*screen*/) {}
  // The view port was blanked; wholeScreen when it covered all 25 rows.
  virtual void Cleared(const Screen& /*screen*/, bool /*wholeScreen*/) {}
  // The rows top..bottom are about to move up by one row (the screen still shows them as they
  // were before the move).
  virtual void AboutToScroll(const Screen& /*screen*/, int /*top*/, int /*bottom*/) {}
  // The program is about to end: leave the real cursor below everything shown.
  virtual void Finish(const Screen& screen) = 0;
};

class Screen {
 public:
  Screen();
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // The view port is a band of whole rows; setting it puts the cursor at its top row, column 1.
  // Rows outside 1..25 or top > bottom: "Illegal function call".
  void SetViewPort(int top, int bottom);
  void SetWholeScreenView() { SetViewPort(1, kScreenRows); }
  int ViewTop() const { return viewTop_; }
  int ViewBottom() const { return viewBottom_; }
  // Blanks the rows of the view port; cursor to its top row, column 1.
  void ClearViewPort();
  // Row and column count from 1. A row outside the view port or a column outside 1..80:
  // "Illegal function call".
  void Locate(int row, int column);
  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }
  // Prints at the cursor, wrapping at column 80 and scrolling only the view port. The bytes are
  // put on the screen as they are (control bytes included); line ends are PrintLine's.
  // A character in column 80 leaves the cursor there until the next character or line end, so
  // a full 80-character line followed by a line end takes one row, not two.
  void Print(std::string_view text);
  // Print, then a line end.
  void PrintLine(std::string_view text);

  // The 80 characters of a row (1..25), blanks included; code page 437 bytes.
  std::string Row(int row) const;

  // Renderer (owned); nullptr shows nothing.
  void SetRenderer(std::unique_ptr<ScreenRenderer> renderer);
  // Tells the renderer that the program ends; later changes are still shown.
  void Finish();
  // Blank screen, whole view port, cursor at row 1, column 1; the renderer is kept (tests).
  void Reset();

 private:
  void PutChar(char c);
  void LineEnd();
  void ScrollViewPort();
  void Notify();

  std::array<std::string, kScreenRows> rows_;
  int viewTop_ = 1;
  int viewBottom_ = kScreenRows;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  // A character went into column 80: the next character starts the next row.
  bool wrapPending_ = false;
  std::unique_ptr<ScreenRenderer> renderer_;
};

// The one screen of the program.
Screen& TheScreen();

// Picks the renderer for standard output: ANSI drawing when it is a terminal of at least 80x25
// with cursor control, plain text otherwise; text in the output's character set.
std::unique_ptr<ScreenRenderer> RendererForStandardOutput();

}  // namespace tresk::platform
