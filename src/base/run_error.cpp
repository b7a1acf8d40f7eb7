#include "base/run_error.h"

namespace tresk {

namespace {
bool deferredFailure = false;

std::string Compose(const std::string& what, const std::string& subject) {
  return subject.empty() ? what : what + ": " + subject;
}
}  // namespace

RunError::RunError(const std::string& what, const std::string& subject, const std::string& detail)
    : std::runtime_error(Compose(what, subject)), failure_(what), detail_(detail) {}

void NoteDeferredFailure() {
  deferredFailure = true;
}
bool HadDeferredFailure() {
  return deferredFailure;
}
void ClearDeferredFailures() {
  deferredFailure = false;
}

}  // namespace tresk
