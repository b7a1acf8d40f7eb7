#pragma once
// The character set in which text is shown to the user. The report file is code page 437 bytes
// whatever is shown; this decides only how its characters reach a terminal, a pipe or a file.

#include <optional>
#include <string>
#include <string_view>

namespace tresk::base {

enum class Charset {
  Utf8,   // every code page 437 character as its Unicode character, in UTF-8
  Ascii,  // boxes drawn with + - | =, other characters above 127 as ?
  Cp437,  // the bytes as they are, for a terminal set to that code page
};

// The charset a setting names: "utf8" (or "utf-8"), "ascii", "cp437", in any letter case;
// nothing for any other text.
std::optional<Charset> CharsetNamed(std::string_view setting);

// True when a locale name such as "C.UTF-8" or "en_US.utf8" names UTF-8.
bool LocaleNamesUtf8(std::string_view locale);

// What a stream of shown text reaches.
enum class OutputDevice {
  PipeOrFile,      // a program or a file, which gets the bytes
  Terminal,        // a terminal that takes bytes in a character set of its own (Linux)
  UnicodeConsole,  // a console that takes its text as UTF-16 whatever its code page (Windows)
};

// The charset to show text in: the one the setting names, when it names one; otherwise UTF-8
// on a console that takes Unicode or under a UTF-8 locale, and else plain ASCII on a terminal
// (which cannot be trusted with bytes above 127) or the bytes as they are into a pipe or a
// file. `locale` is the first of LC_ALL, LC_CTYPE and LANG that is set, or empty.
Charset ChooseCharset(std::optional<std::string_view> setting, std::string_view locale,
                      OutputDevice device);

// The charset of text written for a person to read rather than shown as the host's tools show
// it (the report mode's tables): as ChooseCharset, but plain ASCII where that would fall back on
// code page 437, which neither a pipe's reader, a mail nor a file viewer can be assumed to read;
// code page 437 only when the setting names it.
Charset ChooseReaderCharset(std::optional<std::string_view> setting, std::string_view locale,
                            OutputDevice device);

// True when text shown in the charset reaches the device as UTF-16 (Utf16Of): Unicode text on a
// console that takes Unicode. The bytes of ASCII and code page 437 go out as they are there too,
// so that a console set to code page 437 shows what the host's tools showed.
bool WrittenAsUtf16(Charset charset, OutputDevice device);

// UTF-8 text as UTF-16; a byte that does not belong to a well-formed sequence becomes U+FFFD.
std::u16string Utf16Of(std::string_view utf8);

// A name as a message shows it, in code page 437 as every message is: a name that is well-formed
// UTF-8 with characters above 127 (as a Linux system spells names under a UTF-8 locale) with
// each character as its code page 437 byte, "?" for one that code page 437 lacks; any other
// name is taken to be in code page 437 already, as the host's tools wrote it, and stays as it is.
std::string Cp437OfName(std::string_view name);

// Code page 437 text as it is shown in the charset. In every charset control bytes come out as
// visible characters, so text from a file never reaches a terminal as a control sequence: in
// UTF-8 as their screen glyphs, otherwise as "." (NUL as a blank); as they are, that includes
// 0x80 to 0x9F, which are C1 controls on a terminal set for an ISO 8859 character set.
std::string ShownText(std::string_view cp437, Charset charset);

}  // namespace tresk::base
