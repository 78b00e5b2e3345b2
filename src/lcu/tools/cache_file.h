#pragma once
// The catalogue cache files: the seven-day freshness rule and the JSON forms.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

#include "json/flat_document.h"
#include "lcu/tools/mirror.h"
#include "logging/log.h"
#include "util/cache_age.h"
#include "util/cached_file.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/result.h"

namespace vorn::lcu::tools {

inline constexpr std::int64_t kCacheFreshSeconds = 604'800;  // seven days

// The downloads of the catalogues of one type, keyed by cache file path.
template <class T>
util::Refreshes<T>& catalog_downloads() {
  static util::Refreshes<T> downloads;
  return downloads;
}

// The rules of a catalogue's cache file. Fresh when its metadata can be read,
// its modification time is not later than the clock's wall time and fewer than
// 604,800 whole seconds have passed since then; a fresh file that does not read
// is downloaded again. One download serves all who ask at once. A failed write
// is logged as "`write_warning`: text" and the download is the answer.
template <class T>
util::CachedFile<T> catalog_file(std::filesystem::path path, const util::Clock& clock,
                                 const char* write_warning) {
  return {
      .path = std::move(path),
      .file_is_fresh =
          [&clock](const std::filesystem::path& p) {
            const auto file = util::file_info(p);
            // Whole seconds below the limit: nanoseconds below the limit's nanoseconds.
            return file && util::is_fresh_age(clock.wall_ms() * 1'000'000, file->modified_ns,
                                              kCacheFreshSeconds * 1'000'000'000);
          },
      .waiting = util::Waiting::All,
      .refreshes = &catalog_downloads<T>(),
      .warn_write =
          [write_warning](const std::string& why) {
            VORN_LOG_WARN("VORN", "{}: {}", write_warning, why);
          },
  };
}

// A failed download as the catalogues answer it: a failed request (no answer,
// 400 to 599, an invalid setting) lets the old file and the table answer; a
// client that cannot be built or a body that cannot be read ends the call.
inline util::RefreshFailure mirror_failure(const web::FetchError& e) {
  return {e.text, !e.failed_request()};
}

// A large document through the flat reader. What that reader leaves to
// nlohmann (out-of-range numbers) is read there and taken in its compact form;
// text that is not JSON gives nlohmann's error text, and nesting of 128 levels
// or more "recursion limit exceeded at line L column C".
Result<json::FlatDocument> read_flat_json(std::string text);

// Compact JSON; nlohmann::json keeps object keys in ascending byte order.
std::string compact_json(const nlohmann::json& value);

}  // namespace vorn::lcu::tools
