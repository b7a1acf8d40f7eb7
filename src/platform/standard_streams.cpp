#include "platform/standard_streams.h"

#include <unistd.h>

namespace tresk::platform {

bool ScreenShowsOnStandardError() {
  return isatty(STDOUT_FILENO) && isatty(STDERR_FILENO);
}

}  // namespace tresk::platform
