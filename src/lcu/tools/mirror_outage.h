#pragma once
// The game-data mirror's outages as the champion list's log tells them. While
// the list is down the pages ask for it again, and two parts of one page may
// ask at once (sharing one download): the first failed request of an outage
// makes one warning, the lines of the calls that follow while it lasts are
// written at debug level, and the first call whose requests are all answered
// again makes one info line.
//
// Thread rule: an Outage is shared by all callers of one data folder; an
// OutageWatch belongs to one call and its thread (the download runs on the
// thread of the caller that runs it).
#include <atomic>
#include <cstddef>
#include <filesystem>

#include "logging/log.h"

namespace vorn::lcu::tools {

// Whether the mirror is down for one champion list, as its last requests said.
class Outage {
 public:
  // A failed request: true when it begins an outage.
  bool begin() { return !down_.exchange(true); }
  // A call answered throughout: true when it ends an outage.
  bool end() { return down_.exchange(false); }
  bool down() const { return down_.load(); }

 private:
  std::atomic<bool> down_{false};
};

// The outage record of the champion list whose cache file is `cache_file`,
// kept for the process's life (one per data folder).
Outage& champion_outage(const std::filesystem::path& cache_file);

// One call's requests to the mirror and the level of what its log says of them.
class OutageWatch {
 public:
  explicit OutageWatch(Outage& outage) : outage_(outage) {}

  // A request without an answer: no connection, a status of 400 to 599, an
  // invalid setting.
  void failed();
  // A request answered with a body.
  void answered() { ++answered_; }
  std::size_t failures() const { return failed_; }

  // The level of a line about a failed request of this call, or of another
  // caller's that this call shares: a warning for the first line of the call
  // whose request began the outage, debug for the rest.
  logging::Level request_failure_level();
  // The level of a line about another failure (a body that is no document):
  // debug while the mirror is down (it is the outage's), else a warning.
  logging::Level other_failure_level() const;

  // At the end of the call: true when its requests were all answered and that
  // ends an outage (the one to tell).
  bool ends_outage();

 private:
  Outage& outage_;
  std::size_t failed_ = 0;
  std::size_t answered_ = 0;
  bool began_ = false;
  bool warned_ = false;
};

}  // namespace vorn::lcu::tools
