#pragma once
// An open file descriptor that closes itself. For the file code that works on
// descriptors (openat, fstat, flock) rather than on paths.
#include <unistd.h>

#include <utility>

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

}  // namespace vorn::util
