/*
 * Builds the message of a RunError from failure and subject; the detail stays out of it and is
 * kept separately.
 */
#include "base/run_error.h"

namespace tresk::base {

namespace {
std::string Compose(const std::string& what, const std::string& subject) {
  return subject.empty() ? what : what + ": " + subject;
}
}  // namespace

RunError::RunError(const std::string& what, const std::string& subject, const std::string& detail)
    : std::runtime_error(Compose(what, subject)), failure_(what), detail_(detail) {}

}  // namespace tresk::base
