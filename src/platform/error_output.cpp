#include "platform/error_output.h"

#include "base/charset.h"
#include "platform/standard_streams.h"
#include "platform/system.h"

namespace tresk::platform {

std::string VisibleText(std::string_view bytes) {
  return ShownText(bytes, ErrorCharset());
}

void WriteErrorLine(std::string_view line) {
  std::string text = VisibleText(line);
  text += '\n';
  std::string_view rest = text;
  while (!rest.empty()) {
    const int64_t written = sys::Write(sys::kStandardError, rest.data(), rest.size());
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace tresk::platform
