#include "platform/standard_streams.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/screen.h"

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
  return ChooseCharset(Environment("TRESK_CHARSET"), LocaleName(), ::isatty(stream) != 0);
}

}  // namespace

bool ScreenShowsOnStandardError() {
  struct stat output {};
  struct stat error {};
  return ::isatty(STDOUT_FILENO) && ::isatty(STDERR_FILENO) &&
         ::fstat(STDOUT_FILENO, &output) == 0 && ::fstat(STDERR_FILENO, &error) == 0 &&
         output.st_rdev == error.st_rdev;
}

std::optional<int> DrawingTerminalRows() {
  const std::optional<std::string_view> term = Environment("TERM");
  if (!term || term->empty() || *term == "dumb") return std::nullopt;
  winsize size{};
  if (!::isatty(STDOUT_FILENO) || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 ||
      size.ws_col < kScreenColumns || size.ws_row < kScreenRows) {
    return std::nullopt;
  }
  return size.ws_row;
}

Charset OutputCharset() {
  return CharsetFor(STDOUT_FILENO);
}

Charset ErrorCharset() {
  return CharsetFor(STDERR_FILENO);
}

std::optional<std::string> IgnoredCharsetSetting() {
  const std::optional<std::string_view> setting = Environment("TRESK_CHARSET");
  if (!setting || CharsetNamed(*setting)) return std::nullopt;
  return std::string(*setting);
}

void WriteStandardOutput(std::string_view bytes) {
  if (outputFailure) return;
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      outputFailure = written < 0 ? std::strerror(errno) : "nothing could be written";
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::optional<std::string> StandardOutputFailure() {
  return outputFailure;
}

}  // namespace tresk::platform
