/*
 * Turns errno values into DOS error texts and builds the failures for names that lead nowhere. A
 * missing name is told apart by its parent directory: if that exists the file is missing,
 * otherwise the path is.
 */
#include "platform/dos_file_errors.h"

#include <cerrno>

#include "base/text.h"
#include "platform/file_failure_detail.h"
#include "platform/system.h"

namespace tresk::platform {

namespace fs = std::filesystem;

const char* OpenErrorText(int error) {
  // ENOENT becomes a path failure here, so a caller that wants "File not found" must handle it
  // first, as Delete does through FailMissing.
  if (error == ENOENT || error == ENOTDIR || error == sys::kTooManyLinks) return "Path not found";
  if (error == sys::kTextFileBusy || error == EBUSY || error == EAGAIN) return "Permission denied";
  if (error == EMFILE || error == ENFILE) return "Too many files";
  if (error == ENAMETOOLONG || error == EINVAL || error == EILSEQ) return "Bad file name";
  if (error == ENOSPC || error == sys::kQuotaExceeded) return "Disk full";
  return "Path/File access error";  // EACCES, EPERM, EROFS, EISDIR and other refusals
}

const char* WriteErrorText(int error) {
  return (error == ENOSPC || error == sys::kQuotaExceeded || error == EFBIG) ? "Disk full"
                                                                             : "Device I/O error";
}

bool AccessRefused(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

std::string MissingDetail(const DosPaths& paths, const fs::path& path, std::string_view dosName) {
  // Climbs from the parent to the nearest directory that exists, stopping at the root. For
  // /srv/bbs/ODAX/LOGS/A.TXT with only /srv/bbs present, it passes LOGS and ODAX and reports
  // /srv/bbs as the part that is there.
  fs::path existing = path.parent_path();
  if (IsDirectory(existing)) return MissingFileDetail(path);
  while (existing.has_relative_path() && !IsDirectory(existing)) existing = existing.parent_path();
  return MissingDirectoryDetail(paths.DosDirectoryOf(dosName), path.parent_path(), existing);
}

void FailMissing(const DosPaths& paths, const fs::path& path, const std::string& subject) {
  throw base::RunError(IsDirectory(path.parent_path()) ? "File not found" : "Path not found",
                       subject, MissingDetail(paths, path, subject));
}

std::string NumberSubject(int16_t number) {
  std::string subject = "#";
  subject += base::IntText(number);
  return subject;
}

}  // namespace tresk::platform
