#pragma once
// Read-only views of a file as the system caches it (sys::MapView): its readers read the system's
// pages themselves rather than copies of them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tresk::platform {

// A view of the bytes [offset, offset + length) of a file.
class FileView {
 public:
  // A view of the open file's bytes from `offset` (a multiple of sys::ViewAlignment()); nothing
  // where none is to be had.
  static std::unique_ptr<const FileView> Of(int fd, uint64_t offset, uint64_t length);
  ~FileView();
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  const char* data() const { return data_; }
  uint64_t offset() const { return offset_; }
  uint64_t length() const { return length_; }
  // The bytes from data() that may be read: the file's, then zeros to the end of a page.
  std::size_t readable() const { return readable_; }
  // Whether another program cut the file shorter while it was viewed, so that a part of the
  // view read as zeros.
  bool Damaged() const;

 private:
  FileView(const char* data, uint64_t offset, uint64_t length, std::size_t readable)
      : data_(data), offset_(offset), length_(length), readable_(readable) {}
  const char* data_;
  uint64_t offset_;
  uint64_t length_;
  std::size_t readable_;
};

// The views of one file's windows, shared by its readers on every thread: a window is viewed
// once while any reader reads in it, not once for each reader (ending a view makes every core
// the process runs on drop what it held of it, which costs them all when done often).
class SharedFileViews {
 public:
  // A window's bytes; each view holds a page of the windows beside it too.
  static constexpr uint64_t kWindow = 8 << 20;

  // The view of the window that `offset` of the file open as fd lies in, made now if no reader
  // holds it; nothing where no view is to be had (the readers read the file). The file's length
  // is taken when the first view is made.
  std::shared_ptr<const FileView> At(int fd, uint64_t offset);
  // Lets go of the views kept for readers to come: once no reader will ask for one.
  void Release();

 private:
  std::mutex mutex_;
  bool measured_ = false;
  uint64_t length_ = 0;
  std::vector<std::weak_ptr<const FileView>> windows_;
  // The last views made are kept while no reader holds them, for the next readers in them: the
  // readers of a window are made as the chunks read ahead are taken, a few at a time over
  // several windows, and at times none holds one in between (a view made twice costs twice).
  std::shared_ptr<const FileView> kept_[8];
};

}  // namespace tresk::platform
