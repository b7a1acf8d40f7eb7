#pragma once
// What the program's standard streams are connected to, and how text reaches them.

#include <optional>
#include <string>
#include <string_view>

#include "base/charset.h"

namespace tresk::platform {

// True when standard output and standard error are the same terminal, so that a message shown
// on the screen is already in front of the user and need not be written to standard error again.
bool ScreenShowsOnStandardError();

// The rows of the terminal that standard output is, when the screen can be drawn there in place:
// a terminal of at least 80x25 whose TERM names one with cursor control (set, and not "dumb").
// Nothing otherwise: the screen then goes out as plain lines.
std::optional<int> DrawingTerminalRows();

// The character set of what goes to standard output and to standard error: the one that
// TRESK_CHARSET names, else UTF-8 on a console that takes Unicode (Windows') or when the locale
// (LC_ALL, else LC_CTYPE, else LANG) names it, else ASCII on a terminal and code page 437 bytes
// elsewhere (ChooseCharset).
base::Charset OutputCharset();
base::Charset ErrorCharset();
// The character set of text written to standard output for a person to read (the report mode's
// tables): as OutputCharset, but ASCII where that would be code page 437 unasked
// (ChooseReaderCharset).
base::Charset ReaderOutputCharset();
// TRESK_CHARSET's value when it is set but names no character set, to warn about.
std::optional<std::string> IgnoredCharsetSetting();

// Writes text in the stream's character set to standard output: as UTF-16 when it is UTF-8 and
// the stream a console that takes Unicode (WrittenAsUtf16), else the bytes as they are. Once a
// write has failed nothing more is tried, and the run goes on: its file work does not depend on
// anyone reading the screen.
void WriteStandardOutput(std::string_view text);
// While one of these lives, what is written to standard output is gathered and goes out some
// 64 KiB at a time, and the rest when the last of them goes (or before anything is written to
// standard error, so the two streams keep their order when they lead to one file): a file shown
// on the screen takes a few writes, not one a line. The same bytes go out.
class HeldStandardOutput {
 public:
  HeldStandardOutput();
  ~HeldStandardOutput();
  HeldStandardOutput(const HeldStandardOutput&) = delete;
  HeldStandardOutput& operator=(const HeldStandardOutput&) = delete;
};
// Writes text in ErrorCharset to standard error the same way; false when not all of it went.
bool WriteStandardError(std::string_view text);
// Why writing to standard output failed ("No space left on device"), once it has.
std::optional<std::string> StandardOutputFailure();

}  // namespace tresk::platform
