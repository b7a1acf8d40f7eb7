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

// Receives every change of the virtual screen, to show it somewhere.
class ScreenRenderer {
 public:
  virtual ~ScreenRenderer() = default;
  // Called after each screen operation with the screen as it now stands.
  virtual void Changed(const class Screen& screen) = 0;
  // Text printed at the cursor, as it was printed (before wrapping), and whether a line end
  // followed it.
  virtual void Printed(const class Screen& screen, std::string_view text, bool lineEnd) = 0;
  // The program is about to end: leave the real cursor below everything shown.
  virtual void Finish(const class Screen& screen) = 0;
};

class Screen {
 public:
  Screen();

  // The view port is a band of whole rows; setting it puts the cursor at its top row, column 1.
  // Rows outside 1..25 or top > bottom: "Illegal function call".
  void SetViewPort(int top, int bottom);
  void SetWholeScreenView() { SetViewPort(1, kScreenRows); }
  int ViewTop() const { return viewTop_; }
  int ViewBottom() const { return viewBottom_; }
  // Blanks the rows of the view port; cursor to its top row, column 1.
  void ClearViewPort();
  // Row and column count from 1. A row outside the view port: "Illegal function call".
  void Locate(int row, int column);
  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }
  // Prints at the cursor, wrapping at column 80 and scrolling only the view port.
  void Print(std::string_view text);
  // Print, then a line end.
  void PrintLine(std::string_view text);

  // The 80 characters of a row (1..25), blanks included; code page 437 bytes.
  std::string Row(int row) const;

  // Renderer (owned); nullptr shows nothing.
  void SetRenderer(std::unique_ptr<ScreenRenderer> renderer);
  void Finish();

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
  std::unique_ptr<ScreenRenderer> renderer_;
};

// The one screen of the program.
Screen& TheScreen();

// Picks the renderer for standard output: ANSI drawing when it is a terminal of at least 80x25,
// plain text otherwise. Text goes out as UTF-8 when the locale asks for it, else as it is.
std::unique_ptr<ScreenRenderer> RendererForStandardOutput();

}  // namespace tresk::platform
