#pragma once
// Sets the process's umask for the lifetime of the object and restores the old
// one after. The umask is process-wide: use it only in tests that start no
// threads making files meanwhile.
#include <sys/stat.h>

namespace vorn::testing {

class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

}  // namespace vorn::testing
