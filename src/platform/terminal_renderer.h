#pragma once
// The two ways the virtual screen reaches standard output: drawn in place on a terminal with
// ANSI escape sequences, or written as plain lines of text to a pipe or a file.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace tresk::platform {

// Where a renderer's bytes go.
using OutputSink = std::function<void(std::string_view bytes)>;

// Draws the screen on a terminal of terminalRows rows (at least 25): clears it when the first
// change comes, redraws changed rows in place, and lets the terminal itself scroll when the
// whole screen scrolls, so text scrolled off the top stays in the terminal's scrollback.
std::unique_ptr<ScreenRenderer> MakeTerminalRenderer(OutputSink sink, bool utf8, int terminalRows);

// Writes the text of each line printed with a line end, as one line. Text printed without a line
// end (the progress line, rewritten in place) is never written, not even when a line end follows
// it later; lines that only blank a row, and lines that repeat from the top what followed the
// previous whole-screen clear (the banner shown a second time) are not written. No escape
// sequences.
std::unique_ptr<ScreenRenderer> MakePlainRenderer(OutputSink sink, bool utf8);

// True when LC_ALL, else LC_CTYPE, else LANG names a UTF-8 character set.
bool LocaleWantsUtf8();

// Screen bytes as they go out: code page 437 converted to UTF-8, or the bytes as they are. In
// both, control bytes are written as visible characters, so text from a file can never reach
// the terminal as a control sequence; as they are, that includes 0x80 to 0x9F, which are C1
// controls outside UTF-8, written as ".".
std::string ScreenBytesOut(std::string_view bytes, bool utf8);

}  // namespace tresk::platform
