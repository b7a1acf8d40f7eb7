#pragma once
// Text from the host's logs as every format of the report mode shows it: on one line, with
// every control but the tab (and every byte that is not valid UTF-8) as U+FFFD.

#include <string>
#include <string_view>

#include "base/utf8.h"

namespace tresk::report_command {

inline std::string ShownText(std::string_view text) {
  return base::ShowableUtf8(text, base::KeptControls::Tab);
}

}  // namespace tresk::report_command
