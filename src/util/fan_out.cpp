#include "util/fan_out.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace vorn::util::fan_out_detail {

void run_indexed(std::size_t n, std::size_t limit, std::stop_token stop,
                 const std::function<void(std::size_t)>& run,
                 const std::function<void(std::size_t, std::string)>& fail) {
  std::atomic<std::size_t> next{0};
  auto drain = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < n;) {
      if (stop.stop_requested()) {
        fail(i, kFanOutStopped);
        continue;
      }
      try {
        run(i);
      } catch (const std::exception& e) {
        fail(i, e.what());
      } catch (...) {
        fail(i, "unknown error");
      }
    }
  };
  const std::size_t count = std::min(n, std::max<std::size_t>(limit, 1));
  std::vector<std::jthread> threads;
  threads.reserve(count);
  try {
    for (std::size_t t = 0; t < count; ++t) threads.emplace_back(drain);
  } catch (const std::system_error& e) {
    // Fewer threads than asked still drain every item; none at all fails them.
    if (threads.empty())
      for (std::size_t i; (i = next.fetch_add(1)) < n;) fail(i, e.what());
  }
}  // the threads are joined here

}  // namespace vorn::util::fan_out_detail
