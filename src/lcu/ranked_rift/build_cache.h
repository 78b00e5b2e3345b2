#pragma once
// The ranked build cache: one file per champion key and lane slug in the
// folder "ranked-rift" of the application data, served for six hours from its
// updatedAt, refreshed from the build page after that, and served stale when a
// refresh fails. One refresh per file runs at a time (see load_build).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lcu/ranked_rift/page.h"
#include "lcu/ranked_rift/records.h"
#include "util/clock.h"
#include "util/result.h"

namespace vorn::lcu::ranked_rift {

inline constexpr std::int64_t kCacheFreshMs = 21'600'000;  // six hours

// What one ranked command works with: the application-data folder, the clock
// that dates records and decides freshness, and the statistics site.
struct RankedCall {
  std::filesystem::path data_dir;
  const util::Clock& clock;
  StatsSite site;
};

// "ranked-rift" in the data folder, created with its parents.
Result<std::filesystem::path> cache_dir(const std::filesystem::path& data_dir);
// cache_dir / ("build-" + key + "-" + slug + ".json"). `champion_key` must be
// a normalized key (a-z, 0-9): it becomes part of a file name.
Result<std::filesystem::path> build_cache_path(const std::filesystem::path& data_dir,
                                               std::string_view champion_key,
                                               std::optional<std::string_view> position);

Result<RankedBuildCache> read_build_cache(const std::filesystem::path& path);
Result<void> write_build_cache(const std::filesystem::path& path, const RankedBuildCache& record);
// Compact JSON of the file format.
std::string serialize_build(const RankedBuildCache& record);

// Fresh when now - updated_at (saturating) lies in [0, six hours): a record
// dated in the future is not fresh.
bool is_fresh(std::int64_t now_ms, std::int64_t updated_at);

// Reads the build page and its readers into a record dated `now_ms`.
Result<RankedBuildCache> build_from_page(std::string_view page,
                                         std::optional<std::string_view> position,
                                         std::string_view image_base, std::int64_t now_ms);

// The build of `champion_key` (normalized) on `position`: a fresh file as
// stored; else one refresh (page read, record written); when the refresh
// fails, the old file of any age with stale true. A call that finds a refresh
// of the same file under way answers at once with the old record marked stale,
// or, without one, waits for that refresh's outcome.
Result<RankedBuildCache> load_build(const RankedCall& call, std::string_view champion_key,
                                    std::optional<std::string_view> position);

}  // namespace vorn::lcu::ranked_rift
