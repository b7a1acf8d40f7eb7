/*
 * Keeps the text screen as 25 strings of 80 bytes and tells the renderer, if there is one, what
 * happened to it. Printing goes character by character through PutChar, which wraps through
 * LineEnd, which scrolls at the bottom of the view port. Printing, moving and clearing first
 * update the rows and cursor, then send their own event, then Changed; AboutToScroll alone is sent
 * in mid-change.
 */
#include "platform/screen.h"

#include "base/run_error.h"

namespace tresk::platform {

namespace {
const std::string kBlankRow(kScreenColumns, ' ');

// Rows and columns count from 1, checked before use; the arrays count from 0.
std::size_t ZeroBased(int position) {
  return static_cast<std::size_t>(position - 1);
}

void CheckRow(int row) {
  if (row < 1 || row > kScreenRows) throw base::RunError("Illegal function call");
}
}  // namespace

Screen::Screen() {
  rows_.fill(kBlankRow);
}

Screen::~Screen() {
  // A run that ends without saying so must still leave the terminal usable.
  Finish();
}

void Screen::SetViewPort(int top, int bottom) {
  // Both rows are checked before anything is stored, so a refused call leaves the view port as it
  // was.
  CheckRow(top);
  CheckRow(bottom);
  if (top > bottom) throw base::RunError("Illegal function call");
  viewTop_ = top;
  viewBottom_ = bottom;
  cursorRow_ = top;
  cursorColumn_ = 1;
  wrapPending_ = false;
  if (renderer_) renderer_->Moved(*this);
  Notify();
}

void Screen::ClearViewPort() {
  for (int row = viewTop_; row <= viewBottom_; ++row) rows_[ZeroBased(row)] = kBlankRow;
  cursorRow_ = viewTop_;
  cursorColumn_ = 1;
  wrapPending_ = false;
  if (renderer_) renderer_->Cleared(*this, viewTop_ == 1 && viewBottom_ == kScreenRows);
  Notify();
}

void Screen::Locate(int row, int column) {
  if (row < viewTop_ || row > viewBottom_ || column < 1 || column > kScreenColumns) {
    throw base::RunError("Illegal function call");
  }
  cursorRow_ = row;
  cursorColumn_ = column;
  wrapPending_ = false;
  if (renderer_) renderer_->Moved(*this);
  Notify();
}

void Screen::Print(std::string_view text) {
  for (char c : text) PutChar(c);
  if (renderer_) renderer_->Printed(*this, text, false);
  Notify();
}

void Screen::PrintLine(std::string_view text) {
  for (char c : text) PutChar(c);
  LineEnd();
  if (renderer_) renderer_->Printed(*this, text, true);
  Notify();
}

std::string Screen::Row(int row) const {
  CheckRow(row);
  return rows_[ZeroBased(row)];
}

void Screen::SetRenderer(std::unique_ptr<ScreenRenderer> renderer) {
  renderer_ = std::move(renderer);
}

void Screen::Finish() {
  if (renderer_) renderer_->Finish(*this);
}

void Screen::Reset() {
  rows_.fill(kBlankRow);
  viewTop_ = 1;
  viewBottom_ = kScreenRows;
  cursorRow_ = 1;
  cursorColumn_ = 1;
  wrapPending_ = false;
}

void Screen::PutChar(char c) {
  // The 81st character of a line begun in column 1 ends the row here and goes into column 1 of the
  // next.
  if (wrapPending_) LineEnd();
  rows_[ZeroBased(cursorRow_)][ZeroBased(cursorColumn_)] = c;
  if (cursorColumn_ < kScreenColumns) {
    ++cursorColumn_;
  } else {
    wrapPending_ = true;
  }
}

void Screen::LineEnd() {
  wrapPending_ = false;
  cursorColumn_ = 1;
  if (cursorRow_ < viewBottom_) {
    ++cursorRow_;
  } else {
    ScrollViewPort();
  }
}

void Screen::ScrollViewPort() {
  if (renderer_) renderer_->AboutToScroll(*this, viewTop_, viewBottom_);
  // Goes from the top down, so each row has moved up before the next one lands in it. With a
  // one-row view port nothing moves and the row is only blanked.
  for (int row = viewTop_; row < viewBottom_; ++row)
    rows_[ZeroBased(row)] = std::move(rows_[ZeroBased(row + 1)]);
  rows_[ZeroBased(viewBottom_)] = kBlankRow;
}

void Screen::Notify() {
  if (renderer_) renderer_->Changed(*this);
}

Screen& TheScreen() {
  // Made on the first call and destroyed at normal exit, when ~Screen finishes the renderer.
  static Screen screen;
  return screen;
}

}  // namespace tresk::platform
