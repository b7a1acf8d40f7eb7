#pragma once
// Messages on standard error. They carry bytes of the host's files and names, so control bytes
// go out as visible characters, as they do on the screen, and never reach the terminal as a
// control sequence (a window title, a colour).

#include <string>
#include <string_view>

namespace tresk::platform {

// The bytes as the screen shows them, in standard error's character set (ErrorCharset);
// control bytes visible in every one.
std::string VisibleText(std::string_view bytes);

// Writes the line, made visible, and a line end to standard error. A standard error that
// cannot be written is passed over: there is nowhere left to say so.
void WriteErrorLine(std::string_view line);

}  // namespace tresk::platform
