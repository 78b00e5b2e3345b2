#pragma once
// The champion key rule: 1 to 40 characters of a-z, 0-9 and "-". A key names a
// cache file and goes into a page address, so nothing else may reach either:
// every caller builds the file's path with champion_file_path, which checks it.
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vorn::modes::aram::mayhem::recommendations {

inline constexpr std::string_view kInvalidChampionKey = "invalid champion key";

// Success, or "invalid champion key". The key is not altered.
Result<void> validate_champion_key(std::string_view key);

// What the page sends, as keys are stored: Unicode white space trimmed at both
// ends, ASCII upper case turned to lower case, every other character kept.
std::string normalize_champion_key(std::string_view key);

// `cache_dir` / ("champion-" + key + ".json"), or "invalid champion key".
Result<std::filesystem::path> champion_file_path(const std::filesystem::path& cache_dir,
                                                 std::string_view key);

// `cache_dir` / "ranking.json".
std::filesystem::path ranking_file_path(const std::filesystem::path& cache_dir);

}  // namespace vorn::modes::aram::mayhem::recommendations
