#pragma once
// An open file descriptor that closes itself, and the write every descriptor
// writer needs. For the file code that works on descriptors (openat, fstat,
// fsync) rather than on paths.
#include <unistd.h>

#include <string_view>
#include <utility>

#include "util/result.h"

namespace vorn::util {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  // Hands the descriptor over (to a close whose result counts); -1 is left.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

inline constexpr const char* kWriteTookNothing = "failed to write whole buffer";

// Writes every byte of `bytes` to `fd`, going on after a short write and an
// interrupted one. The error is the system's text (util::os_error_text), or
// kWriteTookNothing when a write takes no byte and sets no error.
Result<void> write_all(int fd, std::string_view bytes);

}  // namespace vorn::util
