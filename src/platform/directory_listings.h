#pragma once
// The listings of the directories a run looks names up in: each directory is read once, when a
// name is not found in it as written, and kept until the run itself adds or removes a name in it
// (or says that something else did).

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

namespace tresk::platform {

class DirectoryListings {
 public:
  // The name in dir that is `name` ignoring case, as the directory spells it (the first in byte
  // order when several spellings are there); nothing when there is none or dir is not there. A
  // directory that is there but cannot be read (no permission, no descriptor or memory left)
  // is a RunError about `subject` that names the directory: a name not found in it may well be
  // there, so nothing may be made in its place.
  std::optional<std::string> FindIgnoringCase(const std::filesystem::path& dir,
                                              const std::string& name, const std::string& subject);
  // The run added or removed a name in the directory.
  void Forget(const std::filesystem::path& dir) { listings_.erase(dir); }
  // How many directories were read.
  std::size_t reads() const { return reads_; }

 private:
  // A directory's names by their folded spelling.
  using Listing = std::unordered_map<std::string, std::string>;
  // Nothing when dir is not there.
  const Listing* ListingOf(const std::filesystem::path& dir, const std::string& name,
                           const std::string& subject);

  std::map<std::filesystem::path, Listing> listings_;
  std::size_t reads_ = 0;
};

}  // namespace tresk::platform
