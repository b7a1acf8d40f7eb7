/*
 * Finds a name in a directory without regard to letter case, through a cached map from folded
 * spelling to real spelling. A lookup first asks for the directory's listing, which is read from
 * the system on first use and then answered from memory. Names that appear later stay unseen until
 * Forget drops the listing.
 */
#include "platform/directory_listings.h"

#include <cerrno>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "platform/dos_file_errors.h"
#include "platform/dos_names.h"
#include "platform/file_failure_detail.h"
#include "platform/system.h"

namespace tresk::platform {

namespace fs = std::filesystem;

std::optional<std::string> DirectoryListings::FindIgnoringCase(const fs::path& dir,
                                                               const std::string& name,
                                                               const std::string& subject) {
  const Listing* listing = ListingOf(dir, name, subject);
  if (listing == nullptr) return std::nullopt;
  if (auto it = listing->find(FoldedName(name)); it != listing->end()) return it->second;
  return std::nullopt;
}

const DirectoryListings::Listing* DirectoryListings::ListingOf(const fs::path& dir,
                                                               const std::string& name,
                                                               const std::string& subject) {
  if (auto it = listings_.find(dir); it != listings_.end()) return &it->second;
  std::vector<std::string> names;
  if (sys::ListDirectory(dir, names) != 0) {
    const int error = errno;
    // An absent directory is not cached, so one created later is found without a Forget.
    if (error == ENOENT || error == ENOTDIR) return nullptr;
    throw base::RunError(error == ENOMEM ? "Out of memory" : OpenErrorText(error), subject,
                         ListingFailureDetail(dir, name, error));
  }
  ++reads_;
  Listing listing;
  for (const std::string& entry : names) {
    // Several spellings of one name: take the first in byte order, so the choice is stable.
    auto [it, added] = listing.try_emplace(FoldedName(entry), entry);
    if (!added && entry < it->second) it->second = entry;
  }
  // A std::map keeps its elements in place as others are added, so this pointer holds until Forget
  // erases the directory.
  return &listings_.emplace(dir, std::move(listing)).first->second;
}

}  // namespace tresk::platform
