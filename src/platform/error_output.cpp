/*
 * Makes a line's bytes visible before adding the line end, so that the newline itself is not
 * converted.
 */
#include "platform/error_output.h"

#include "base/charset.h"
#include "platform/standard_streams.h"

namespace tresk::platform {

std::string VisibleText(std::string_view bytes) {
  return base::ShownText(bytes, ErrorCharset());
}

void WriteErrorLine(std::string_view line) {
  WriteStandardError(VisibleText(line) + "\n");
}

}  // namespace tresk::platform
