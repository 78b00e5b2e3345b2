#pragma once
// The refresh rule shared by the build files and the tier file: one refresh
// per file at a time; a failed refresh serves the old record of any age marked
// stale (in the returned copy only); a failed write fails the call, old record
// or not.
#include <functional>
#include <optional>
#include <string>

#include "util/result.h"
#include "util/single_flight.h"

namespace vorn::lcu::ranked_rift {

// The write's error, told apart from a failed read of the page.
struct WriteFailed {
  bool failed = false;
};

// `cached`: the file's record when it could be read (it is known not to be
// fresh). `refresh` reads the page, writes the file and gives the new record;
// it sets `write.failed` before giving a write's error. A caller with a record
// that finds a refresh of `key` under way gets its record stale at once; one
// without waits for that refresh's outcome.
template <class T>
Result<T> refresh_or_stale(util::SingleFlight<T>& flights, const std::string& key,
                           const std::optional<T>& cached,
                           const std::function<Result<T>(WriteFailed&)>& refresh) {
  auto stale = [&]() -> T {
    T old = *cached;
    old.stale = true;
    return old;
  };
  WriteFailed write;
  using WhenBusy = typename util::SingleFlight<T>::WhenBusy;
  auto outcome = flights.run(key, cached ? WhenBusy::DontWait : WhenBusy::Wait,
                             [&] { return refresh(write); });
  if (!outcome) return stale();  // only without waiting, so `cached` holds a record
  if (*outcome || write.failed || !cached) return std::move(*outcome);
  return stale();
}

}  // namespace vorn::lcu::ranked_rift
