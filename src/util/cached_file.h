#pragma once
// A cache file served fresh, refreshed, or answered from its old copy: the one
// rule of every cache file of the program, with what differs between caches
// as the fields of CachedFile.
//
// A call reads the file's copy; a fresh copy is the answer. Otherwise a fetch
// gives a new record, which the cache's own writer stores (writing the file
// whole, through util::write_atomic) and which is the answer. When the fetch
// fails, the old copy of any age is the answer, marked stale in the returned
// copy only; without one, `without_old` answers. A failure marked final is the
// answer as it stands: neither the old copy nor `without_old` answers it.
//
// What a cache chooses:
// - the age and where it is read: from the record (`is_fresh`) or from the
//   file (`file_is_fresh`, asked before the file is read; a file that is not
//   fresh is read only when its old copy is wanted: to answer a failed fetch,
//   or with Waiting::WithoutCopy to tell whether the caller waits);
// - who waits while a refresh of its key runs (`waiting`);
// - what a failed write does (`warn_write`: told it, or the call fails).
//
// Thread rule: any thread. One refresh per key runs at a time, through
// `refreshes` (util::SingleFlight), except with Waiting::None. The fields are
// called on the caller's thread, the fetch and the write by the caller that
// runs the refresh.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "util/result.h"
#include "util/single_flight.h"

namespace vorn::util {

// A fetch's failure. A final one ends the call with its text.
struct RefreshFailure {
  std::string text;
  bool final = false;
  RefreshFailure(std::string text, bool final = false) : text(std::move(text)), final(final) {}
};
// A fetch's outcome; any Result<T> converts to it (its failures not final).
template <class T>
using Fetched = std::expected<T, RefreshFailure>;

// A failure that ends the call with its text.
inline std::unexpected<RefreshFailure> final_failure(std::string text) {
  return std::unexpected(RefreshFailure{std::move(text), true});
}

// The refreshes of one cache, by key: a running refresh's outcome is what the
// callers that wait for it get.
template <class T>
using Refreshes = SingleFlight<Fetched<T>>;

// Who waits while a refresh of the key runs.
enum class Waiting {
  // Every caller waits and shares the outcome: one fetch serves all who ask at once.
  All,
  // A caller with an old copy gets it stale at once; one without waits and
  // shares the outcome.
  WithoutCopy,
  // Callers take the key in turns; in its turn each reads the file again, so
  // it finds what the one before fetched, and fetches again where that failed.
  InTurns,
  // No one: an old copy answers at once, stale, and `refresh_later` starts the
  // refresh behind it; without one every caller fetches on its own.
  None,
};

template <class T>
struct CachedFile {
  std::filesystem::path path = {};
  // The file's copy; an error counts as no copy.
  std::function<Result<T>(const std::filesystem::path&)> read = {};
  // The age rule read from the record; left empty where `file_is_fresh` is set.
  std::function<bool(const T&)> is_fresh = {};
  // Stores a fetched record at the path. Empty where the fetch stores it
  // itself; a failed store is then the fetch's failure.
  std::function<Result<void>(const std::filesystem::path&, const T&)> write = {};
  // An old copy as it answers a failed refresh.
  std::function<T(T)> mark_stale = [](T old) {
    if constexpr (requires { old.stale = true; }) old.stale = true;
    return old;
  };
  // The age rule read from the file (its metadata), asked before the file is read.
  std::function<bool(const std::filesystem::path&)> file_is_fresh = {};
  Waiting waiting = Waiting::WithoutCopy;
  Refreshes<T>* refreshes = nullptr;  // the cache's registry; not asked with Waiting::None
  std::string key = {};               // the refresh's key; empty: the path
  // Told a failed write's text; the fetched record is the answer. Empty: the
  // refresh fails with that text, final (no old copy answers it).
  std::function<void(const std::string&)> warn_write = {};
  // Told a failed fetch's text when the old copy is to answer it.
  std::function<void(const std::string&)> warn_old = {};
  // The answer to a failed fetch without an old copy; empty: the failure's text.
  std::function<Result<T>(const std::string&)> without_old = {};
  // With Waiting::None: starts the refresh behind a stale answer.
  std::function<void()> refresh_later = {};
};

namespace cached_file_detail {

// The file's copy, read at most once: at once when the age is the record's,
// else when the file is fresh or the old copy is wanted.
template <class T>
class Copy {
 public:
  explicit Copy(const CachedFile<T>& file) : file_(file) {}

  // The copy when it is fresh, taken out.
  std::optional<T> fresh() {
    if (file_.file_is_fresh && !file_.file_is_fresh(file_.path)) return std::nullopt;
    if (!old() || (!file_.file_is_fresh && !file_.is_fresh(*copy_))) return std::nullopt;
    return std::exchange(copy_, std::nullopt);
  }

  const std::optional<T>& old() {
    if (!read_) {
      read_ = true;
      if (auto copy = file_.read(file_.path)) copy_ = std::move(*copy);
    }
    return copy_;
  }

 private:
  const CachedFile<T>& file_;
  bool read_ = false;
  std::optional<T> copy_;
};

// Fetches and stores: what a refresh's waiters share.
template <class T>
Fetched<T> refresh(const CachedFile<T>& file, const std::function<Fetched<T>()>& fetch) {
  auto record = fetch();
  if (!record || !file.write) return record;
  if (auto written = file.write(file.path, *record); !written) {
    if (!file.warn_write) return std::unexpected(RefreshFailure{written.error(), true});
    file.warn_write(written.error());
  }
  return record;
}

template <class T>
Result<T> answer(const CachedFile<T>& file, Copy<T>& copy, Fetched<T> outcome) {
  if (outcome) return std::move(*outcome);
  std::string why = std::move(outcome.error().text);
  if (outcome.error().final) return std::unexpected(std::move(why));
  if (const auto& old = copy.old()) {
    if (file.warn_old) file.warn_old(why);
    return file.mark_stale(*old);
  }
  if (file.without_old) return file.without_old(why);
  return std::unexpected(std::move(why));
}

}  // namespace cached_file_detail

// The whole rule for `file`. `fetch` gives a new record, or the failure that
// the old copy, else `without_old`, answers (a final one ends the call).
template <class T>
Result<T> load_cached(const CachedFile<T>& file, const std::function<Fetched<T>()>& fetch) {
  using namespace cached_file_detail;
  Copy<T> copy(file);
  if (auto fresh = copy.fresh()) return std::move(*fresh);
  const std::string key = file.key.empty() ? file.path.string() : file.key;
  switch (file.waiting) {
    case Waiting::None:
      if (const auto& old = copy.old()) {
        file.refresh_later();
        return file.mark_stale(*old);
      }
      return answer(file, copy, refresh(file, fetch));
    case Waiting::InTurns:
      return file.refreshes->in_turn(key, [&]() -> Result<T> {
        Copy<T> again(file);
        if (auto fresh = again.fresh()) return std::move(*fresh);
        return answer(file, again, refresh(file, fetch));
      });
    case Waiting::All:
    case Waiting::WithoutCopy:
      break;
  }
  using WhenBusy = typename Refreshes<T>::WhenBusy;
  const bool dont_wait = file.waiting == Waiting::WithoutCopy && copy.old();
  auto outcome = file.refreshes->run(key, dont_wait ? WhenBusy::DontWait : WhenBusy::Wait,
                                     [&]() -> Result<Fetched<T>> { return refresh(file, fetch); });
  if (!outcome) return file.mark_stale(*copy.old());  // only without waiting: a copy is there
  // The registry's own failure (the refresh threw) is a failed fetch.
  if (!*outcome) return answer(file, copy, Fetched<T>(std::unexpected(outcome->error())));
  return answer(file, copy, std::move(**outcome));
}

}  // namespace vorn::util
