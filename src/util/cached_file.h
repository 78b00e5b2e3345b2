#pragma once
// A cache file served fresh, refreshed once, or served stale. A caller reads
// the file; a fresh record is the answer. Otherwise one refresh per key runs
// (util::SingleFlight): it fetches a new record and stores it with the
// cache's own writer (which writes the file whole, through util::write_atomic).
// When the fetch fails, the old record of any age is the answer marked stale
// (in the returned copy only); a failed write fails the call, old record or
// not. A caller with an old record that finds a refresh of its key under way
// gets its record stale at once; one without waits for that refresh's outcome.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "util/result.h"
#include "util/single_flight.h"

namespace vorn::util {

template <class T>
struct CachedFile {
  std::filesystem::path path;
  // The file's record; an error counts as no record.
  std::function<Result<T>(const std::filesystem::path&)> read;
  // The caller's age rule (where the age is read from and its limit).
  std::function<bool(const T&)> is_fresh;
  // Stores a record at the path; its error text fails the refresh.
  std::function<Result<void>(const std::filesystem::path&, const T&)> write;
  // An old record as served when the refresh failed.
  std::function<T(T)> mark_stale = [](T old) {
    old.stale = true;
    return old;
  };
};

// Whether a failed refresh is the write's failure, told apart from a fetch's.
struct WriteFailed {
  bool failed = false;
};

// The refresh rule alone, for a record the caller read and found not fresh.
// `refresh` fetches and writes, and sets `write.failed` before giving a
// write's error. The key is held for `refresh`'s whole run.
template <class T>
Result<T> refresh_or_stale(SingleFlight<T>& flights, const std::string& key,
                           const std::optional<T>& cached,
                           const std::function<Result<T>(WriteFailed&)>& refresh,
                           const std::function<T(T)>& mark_stale) {
  WriteFailed write;
  using WhenBusy = typename SingleFlight<T>::WhenBusy;
  auto outcome = flights.run(key, cached ? WhenBusy::DontWait : WhenBusy::Wait,
                             [&] { return refresh(write); });
  if (!outcome) return mark_stale(*cached);  // only without waiting, so `cached` holds a record
  if (*outcome || write.failed || !cached) return std::move(*outcome);
  return mark_stale(*cached);
}

// The whole rule for `file`, keyed by its path. `fetch` gives a new record or
// the error a caller without an old record answers.
template <class T>
Result<T> load_cached(SingleFlight<T>& flights, const CachedFile<T>& file,
                      const std::function<Result<T>()>& fetch) {
  std::optional<T> cached;
  if (auto read = file.read(file.path)) cached = std::move(*read);
  if (cached && file.is_fresh(*cached)) return *cached;
  return refresh_or_stale<T>(
      flights, file.path.string(), cached,
      [&](WriteFailed& write) -> Result<T> {
        VORN_TRY(record, fetch());
        if (auto written = file.write(file.path, record); !written) {
          write.failed = true;
          return std::unexpected(written.error());
        }
        return record;
      },
      file.mark_stale);
}

}  // namespace vorn::util
