/*
 * Finds the first reason to refuse a path record: its length, then the main directory, then the
 * data directory. The length test must come first, because it guarantees that both 40-byte fields
 * can be cut out in full.
 */
#include "hostcfg/path_record_check.h"

#include "base/text.h"
#include "hostcfg/system_paths.h"

namespace tresk::hostcfg {

namespace {

constexpr std::size_t kPathsLength = 3 * kPathFieldLength;

bool HasLineEnd(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

struct Field {
  std::string_view name;
  std::size_t offset;
};

}  // namespace

std::optional<std::string> PathRecordFault(std::string_view record) {
  if (record.size() < kPathsLength) {
    std::string fault = "it holds " + base::LongText(static_cast<int32_t>(record.size())) +
                        (record.size() == 1 ? " byte" : " bytes") +
                        ", fewer than the 120 that hold the three paths";
    if (HasLineEnd(record)) fault += "; it reads as a text file of lines, not as a record";
    return fault;
  }
  // The middle field, bytes 40 to 79, is left out, so its content never refuses a record.
  for (const Field field : {Field{"main directory", 0}, Field{"data directory", 80}}) {
    const std::string_view path = record.substr(field.offset, kPathFieldLength);
    const std::string where =
        "its " + std::string(field.name) + " (bytes " +
        base::LongText(static_cast<int32_t>(field.offset)) + " to " +
        base::LongText(static_cast<int32_t>(field.offset + kPathFieldLength - 1)) + ")";
    // The explicit length 2 keeps the NUL in the set; without it the literal would end after the
    // blank, and a field of zero bytes would not count as blank.
    if (path.find_first_not_of(std::string_view(" \0", 2)) == std::string::npos) {
      return where + " is blank";
    }
    if (HasLineEnd(path)) {
      return where + " holds a line end; it reads as a text file of lines, not as a record";
    }
  }
  return std::nullopt;
}

}  // namespace tresk::hostcfg
