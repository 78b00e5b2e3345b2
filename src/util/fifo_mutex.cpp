#include "util/fifo_mutex.h"

namespace vorn::util {

void FifoMutex::lock() {
  std::unique_lock lock(mutex_);
  const auto ticket = next_++;
  cv_.wait(lock, [&] { return serving_ == ticket; });
}

void FifoMutex::unlock() {
  {
    std::lock_guard lock(mutex_);
    ++serving_;
  }
  cv_.notify_all();
}

}  // namespace vorn::util
