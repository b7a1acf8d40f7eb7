#pragma once
// An open descriptor of sys::Open that closes itself when it goes: the one owner of a file's
// descriptor, whoever opened it (the open table, a copy's source and destination, the report
// mode's readers).

#include <utility>

namespace tresk::platform {

class OwnedDescriptor {
 public:
  OwnedDescriptor() = default;
  // Takes fd over; -1 (a failed open) holds nothing.
  explicit OwnedDescriptor(int fd) : fd_(fd) {}
  ~OwnedDescriptor() { Drop(); }
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
    if (this != &other) {
      Drop();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }

  bool IsOpen() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Closes now and tells whether the close went well (a write the system had held back and
  // that fails shows here); errno says why not.
  bool Close();

 private:
  void Drop() noexcept;

  int fd_ = -1;
};

}  // namespace tresk::platform
