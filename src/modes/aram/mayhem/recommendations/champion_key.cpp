/*
 * Checks and normalizes champion keys and builds the cache file paths from them. Normalizing does
 * not validate, and champion_file_path does not normalize: " Ahri " is refused as it stands, but
 * once normalized to "ahri" it gives champion-ahri.json.
 */
#include "modes/aram/mayhem/recommendations/champion_key.h"

#include <algorithm>

#include "util/ascii.h"
#include "util/unicode_space.h"

namespace vorn::modes::aram::mayhem::recommendations {

namespace {
constexpr std::size_t kMaxKeyLength = 40;
}

Result<void> validate_champion_key(std::string_view key) {
  // The length is in bytes; a non-ASCII letter fails the character test anyway.
  const bool ok = !key.empty() && key.size() <= kMaxKeyLength &&
                  std::all_of(key.begin(), key.end(), [](char c) {
                    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
                  });
  if (!ok) return std::unexpected(std::string(kInvalidChampionKey));
  return {};
}

std::string normalize_champion_key(std::string_view key) {
  return util::ascii_lower(util::trim_unicode_space(key));
}

Result<std::filesystem::path> champion_file_path(const std::filesystem::path& cache_dir,
                                                 std::string_view key) {
  // Checked before joining, so a key with "/" or "." cannot lead out of cache_dir.
  VORN_TRY_VOID(validate_champion_key(key));
  return cache_dir / ("champion-" + std::string(key) + ".json");
}

std::filesystem::path ranking_file_path(const std::filesystem::path& cache_dir) {
  return cache_dir / "ranking.json";
}

}  // namespace vorn::modes::aram::mayhem::recommendations
