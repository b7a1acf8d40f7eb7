/*
 * Maps parts of a file and shares the mappings between readers. SharedFileViews::At picks the
 * window for an offset and, under the mutex, reuses a live view through its weak pointer or makes
 * one with FileView::Of. A view is unmapped when its last shared pointer goes, be it a reader's or
 * one in kept_.
 */
#include "platform/file_view.h"

#include <algorithm>
#include <iterator>

#include "platform/system.h"

namespace tresk::platform {

std::unique_ptr<const FileView> FileView::Of(int fd, uint64_t offset, uint64_t length) {
  const uint64_t page = sys::ViewAlignment();
  // Rounded up to whole pages: with a page of 4096, a length of 5000 gives 8192.
  const uint64_t readable = (length + page - 1) / page * page;
  if (length == 0 || readable > SIZE_MAX || offset > INT64_MAX) return nullptr;
  const char* data =
      sys::MapView(fd, static_cast<int64_t>(offset), static_cast<std::size_t>(readable));
  if (data == nullptr) return nullptr;
  return std::unique_ptr<const FileView>(
      new FileView(data, offset, length, static_cast<std::size_t>(readable)));
}

FileView::~FileView() {
  sys::UnmapView(data_, readable_);
}

bool FileView::Damaged() const {
  return sys::ViewDamaged(data_);
}

std::shared_ptr<const FileView> SharedFileViews::At(int fd, uint64_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!measured_) {
    // Set before the status is known, so a failure is not retried: length_ stays 0 and each call
    // returns nothing.
    measured_ = true;
    sys::Status status;
    if (sys::StatusOfOpen(fd, status) == 0 && status.kind == sys::Kind::Regular) {
      length_ = static_cast<uint64_t>(std::max<int64_t>(status.size, 0));
      windows_.resize(static_cast<std::size_t>((length_ + sys::ViewAlignment()) / kWindow + 1));
    }
  }
  // Window k views [k kWindow - page, (k + 1) kWindow + page): a chunk's reader starts a byte
  // before the chunk, and one at a window's start finds that byte in the same window.
  const uint64_t page = sys::ViewAlignment();
  // With a page of 4096, offset 8384512 already falls in window 1, which begins at that very byte.
  const uint64_t window = (offset + page) / kWindow;
  if (offset >= length_) return nullptr;
  std::weak_ptr<const FileView>& held = windows_[static_cast<std::size_t>(window)];
  std::shared_ptr<const FileView> view = held.lock();
  if (view == nullptr) {
    const uint64_t begin = window == 0 ? 0 : window * kWindow - page;
    const uint64_t length = std::min(length_ - begin, (window + 1) * kWindow + page - begin);
    view = FileView::Of(fd, begin, length);
    held = view;
    // Newest first: the oldest view drops off the end.
    std::move_backward(std::begin(kept_), std::end(kept_) - 1, std::end(kept_));
    kept_[0] = view;
  }
  return view;
}

void SharedFileViews::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::shared_ptr<const FileView>& view : kept_) view.reset();
}

}  // namespace tresk::platform
