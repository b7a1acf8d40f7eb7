/*
 * Sends text to standard output and standard error, picking each stream's character set from
 * TRESK_CHARSET, the locale and the kind of device it leads to. Standard output is written at once
 * or, while a HeldStandardOutput lives, gathered in one shared buffer, which is emptied when it
 * grows large, when the last holder goes and before a write to standard error. The first failure
 * on standard output is kept for the rest of the run: later output is dropped, and
 * StandardOutputFailure gives the reason.
 */
#include "platform/standard_streams.h"

#include <cerrno>
#include <cstdlib>

#include "platform/screen.h"
#include "platform/system.h"

namespace tresk::platform {

namespace {

// Set once a write to standard output has failed.
std::optional<std::string> outputFailure;

// What is written to standard output while it is held (HeldStandardOutput), and by how many.
std::string heldOutput;
int outputHolders = 0;
constexpr std::size_t kHeldOutputWrite = 64 << 10;

std::optional<std::string_view> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

std::string_view LocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::optional<std::string_view> value = Environment(name);
    // An empty variable counts as unset: with LC_ALL empty and LANG=en_US.UTF-8, the LANG value is
    // returned.
    if (value && !value->empty()) return *value;
  }
  return {};
}

base::OutputDevice DeviceOf(int stream) {
  if (sys::IsUnicodeConsole(stream)) return base::OutputDevice::UnicodeConsole;
  return sys::IsTerminal(stream) ? base::OutputDevice::Terminal : base::OutputDevice::PipeOrFile;
}

base::Charset CharsetFor(int stream) {
  return base::ChooseCharset(Environment("TRESK_CHARSET"), LocaleName(), DeviceOf(stream));
}

// Writes all of the text, or up to the failure: the errno of a failed write, 0 when nothing
// more could be written, or nothing when all went.
std::optional<int> WriteAll(int stream, std::string_view text) {
  const base::OutputDevice device = DeviceOf(stream);
  if (base::WrittenAsUtf16(CharsetFor(stream), device)) {
    const std::u16string wide = base::Utf16Of(text);
    for (std::u16string_view rest = wide; !rest.empty();) {
      const int64_t written = sys::WriteUnicodeConsole(stream, rest);
      if (written <= 0) return written < 0 ? errno : 0;
      // A write may take only part of the text: if 4 of 10 units went, the next pass starts at the
      // fifth.
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
  }
  while (!text.empty()) {
    const int64_t written = sys::Write(stream, text.data(), text.size());
    if (written <= 0) return written < 0 ? errno : 0;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

void WriteOutputNow(std::string_view text) {
  if (outputFailure) return;
  // An error of 0 enters here too, as the optional then holds a value; having no errno text, it
  // gets a fixed one.
  if (const std::optional<int> error = WriteAll(sys::kStandardOutput, text)) {
    outputFailure = *error != 0 ? sys::ErrorText(*error) : "nothing could be written";
  }
}

void WriteHeldOutput() {
  if (heldOutput.empty()) return;
  WriteOutputNow(heldOutput);
  // Emptied even when the write failed, so the same bytes are not tried again.
  heldOutput.clear();
}

}  // namespace

bool ScreenShowsOnStandardError() {
  return sys::SameTerminal(sys::kStandardOutput, sys::kStandardError);
}

std::optional<int> DrawingTerminalRows() {
  const std::optional<sys::TerminalSize> size = sys::DrawingTerminal();
  if (!size || size->columns < kScreenColumns || size->rows < kScreenRows) return std::nullopt;
  return size->rows;
}

base::Charset OutputCharset() {
  return CharsetFor(sys::kStandardOutput);
}

base::Charset ReaderOutputCharset() {
  return base::ChooseReaderCharset(Environment("TRESK_CHARSET"), LocaleName(),
                                   DeviceOf(sys::kStandardOutput));
}

base::Charset ErrorCharset() {
  return CharsetFor(sys::kStandardError);
}

std::optional<std::string> IgnoredCharsetSetting() {
  const std::optional<std::string_view> setting = Environment("TRESK_CHARSET");
  if (!setting || base::CharsetNamed(*setting)) return std::nullopt;
  return std::string(*setting);
}

void WriteStandardOutput(std::string_view text) {
  if (outputHolders == 0) return WriteOutputNow(text);
  heldOutput.append(text);
  // Everything gathered goes out, not just 64 KiB: 65,000 bytes held plus 1,000 more pass 65,536,
  // and all 66,000 are written.
  if (heldOutput.size() >= kHeldOutputWrite) WriteHeldOutput();
}

HeldStandardOutput::HeldStandardOutput() {
  ++outputHolders;
}

HeldStandardOutput::~HeldStandardOutput() {
  // Holders may overlap: when the first of two goes, the count falls to 1 and the text stays held.
  if (--outputHolders == 0) WriteHeldOutput();
}

bool WriteStandardError(std::string_view text) {
  WriteHeldOutput();
  // No value from WriteAll means that all went, hence the negation. A failure here leaves
  // outputFailure alone, so later calls try again.
  return !WriteAll(sys::kStandardError, text);
}

std::optional<std::string> StandardOutputFailure() {
  return outputFailure;
}

}  // namespace tresk::platform
