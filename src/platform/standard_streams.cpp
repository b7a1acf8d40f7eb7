#include "platform/standard_streams.h"

#include <cerrno>
#include <cstdlib>

#include "platform/screen.h"
#include "platform/system.h"

namespace tresk::platform {

namespace {

// Set once a write to standard output has failed.
std::optional<std::string> outputFailure;

std::optional<std::string_view> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

std::string_view LocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::optional<std::string_view> value = Environment(name);
    if (value && !value->empty()) return *value;
  }
  return {};
}

Charset CharsetFor(int stream) {
  return ChooseCharset(Environment("TRESK_CHARSET"), LocaleName(), sys::IsTerminal(stream));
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

Charset OutputCharset() {
  return CharsetFor(sys::kStandardOutput);
}

Charset ErrorCharset() {
  return CharsetFor(sys::kStandardError);
}

std::optional<std::string> IgnoredCharsetSetting() {
  const std::optional<std::string_view> setting = Environment("TRESK_CHARSET");
  if (!setting || CharsetNamed(*setting)) return std::nullopt;
  return std::string(*setting);
}

void WriteStandardOutput(std::string_view bytes) {
  if (outputFailure) return;
  while (!bytes.empty()) {
    const int64_t written = sys::Write(sys::kStandardOutput, bytes.data(), bytes.size());
    if (written <= 0) {
      outputFailure = written < 0 ? sys::ErrorText(errno) : "nothing could be written";
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::optional<std::string> StandardOutputFailure() {
  return outputFailure;
}

}  // namespace tresk::platform
