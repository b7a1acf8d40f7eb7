#pragma once
// Shared by the fuzz targets: property checks that stop the fuzzer with a readable reason, and
// throw-away directories under the temporary directory.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

namespace tresk::fuzz {

namespace fs = std::filesystem;

// A broken property is a crash for libFuzzer: it keeps the input and stops.
[[noreturn]] inline void Fail(const char* property, std::string_view detail) {
  std::fprintf(stderr, "\nproperty broken: %s\n  detail: %.*s\n", property,
               static_cast<int>(detail.size() > 2000 ? 2000 : detail.size()), detail.data());
  std::abort();
}

#define FUZZ_CHECK(condition, detail)                            \
  do {                                                           \
    if (!(condition)) ::tresk::fuzz::Fail(#condition, (detail)); \
  } while (false)

// Printable form of bytes, for failure details.
inline std::string Shown(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

inline void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("the fuzz harness can write its scratch files", path.string());
}

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file and directory below root (symbolic links not followed), with the bytes of files.
inline std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      entries[name] = "symlink";
    } else if (it->is_regular_file()) {
      entries[name] = "file:" + ReadBytes(it->path());
    } else {
      entries[name] = "other";
    }
  }
  return entries;
}

// A fresh directory for the whole fuzzing process, removed when the process ends normally.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "tresk-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp works", pattern);
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// True when path, taken lexically, is root or lies below it.
inline bool LexicallyWithin(const fs::path& path, const fs::path& root) {
  const fs::path normal = path.lexically_normal();
  const fs::path base = root.lexically_normal();
  auto p = normal.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++p) {
    if (b->empty()) continue;  // the trailing "" of a root ending in a separator
    if (p == normal.end() || *p != *b) return false;
  }
  return true;
}

}  // namespace tresk::fuzz
