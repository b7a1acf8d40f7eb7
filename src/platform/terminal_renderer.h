#pragma once
// The two ways the virtual screen reaches standard output: drawn in place on a terminal with
// ANSI escape sequences, or written as plain lines of text to a pipe or a file.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/charset.h"
#include "platform/screen.h"

namespace tresk::platform {

// Where a renderer's bytes go.
using OutputSink = std::function<void(std::string_view bytes)>;

// Draws the screen on a terminal of terminalRows rows (at least 25): clears it when the first
// change comes, redraws changed rows in place, and lets the terminal itself scroll when the
// whole screen scrolls, so text scrolled off the top stays in the terminal's scrollback.
std::unique_ptr<ScreenRenderer> MakeTerminalRenderer(OutputSink sink, base::Charset charset,
                                                     int terminalRows);

// Writes the text of each line printed with a line end, as one line. Text printed without a line
// end (the progress line, rewritten in place) is never written, not even when a line end follows
// it later; lines that only blank a row, and lines that repeat from the top what followed the
// previous whole-screen clear (the banner shown a second time) are not written. No escape
// sequences.
std::unique_ptr<ScreenRenderer> MakePlainRenderer(OutputSink sink, base::Charset charset);

}  // namespace tresk::platform
