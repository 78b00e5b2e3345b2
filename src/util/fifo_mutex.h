#pragma once
// A mutex that serves its waiters in arrival order (a ticket lock). Use it
// where the order in which callers get in is part of the contract.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vorn::util {

class FifoMutex {
 public:
  void lock();
  void unlock();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::uint64_t next_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace vorn::util
