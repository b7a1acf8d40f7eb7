#pragma once
// Where the report mode's output goes as it is made: standard output, or a file replaced whole
// once all of it is written (written beside it and renamed over it). Written in pieces, so a
// view that streams its rows holds none of its output.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/read_only_files.h"

namespace tresk::report_command {

class ByteOutput {
 public:
  // Standard output without a path.
  explicit ByteOutput(const std::optional<std::string>& path);

  void Write(std::string_view bytes);
  // Everything written reaches its place: the file is renamed into place, standard output
  // flushed.
  void Commit();
  // The file's temporary, for a writer that writes it by its name (SQLite); only with a path.
  const std::filesystem::path& temporary() const { return file_->temporary(); }
  const std::string& name() const { return file_->name(); }

 private:
  void Flush();

  std::optional<platform::FileReplacement> file_;
  std::string buffer_;
};

}  // namespace tresk::report_command
