/*
 * Writes and reads the store's records as JSON files, with one template for each direction so that
 * rankings and champion records share the same format and checks. strip_source_urls is a separate
 * clean-up pass over a folder that works on plain JSON documents, not on records.
 */
#include "modes/aram/mayhem/recommendations/cache_files.h"

#include <system_error>

#include "json/compact.h"
#include "json/parse.h"
#include "util/files.h"
#include "util/utf8.h"
#include "util/write_atomic.h"

namespace vorn::modes::aram::mayhem::recommendations {
namespace {

template <class R>
Result<void> write_record(const std::filesystem::path& path, const R& record) {
  return util::write_atomic(path, json::compact_text(json::write(record)));
}

template <class R>
Result<R> read_record(const std::filesystem::path& path) {
  VORN_TRY(text, util::read_file(path));
  // Tested before parsing, so broken bytes give this message and not a parser error.
  if (!util::utf8::is_valid(text)) return std::unexpected("stream did not contain valid UTF-8");
  return json::read_text<R>(text);
}

}  // namespace

Result<void> write_ranking(const std::filesystem::path& path, const MayhemRankingDto& ranking) {
  return write_record(path, ranking);
}

Result<void> write_champion(const std::filesystem::path& path,
                            const MayhemChampionRecommendationsDto& recommendations) {
  return write_record(path, recommendations);
}

Result<MayhemRankingDto> read_ranking(const std::filesystem::path& path) {
  return read_record<MayhemRankingDto>(path);
}

Result<MayhemChampionRecommendationsDto> read_champion(const std::filesystem::path& path) {
  return read_record<MayhemChampionRecommendationsDto>(path);
}

void strip_source_urls(const std::filesystem::path& dir) {
  // The listing's error-code forms: the throwing increment would end start-up.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const auto& path = it->path();
    // The match is exact and case-sensitive: "ranking.json" is looked at, "ranking.JSON" is not.
    if (path.extension() != ".json") continue;
    auto text = util::read_file(path);
    if (!text) continue;
    auto doc = json::parse_plain(*text);
    // Only a document that has the key is rewritten, so a second run over the same files writes
    // nothing.
    if (!doc || !doc->is_object() || !doc->contains("sourceUrl")) continue;
    doc->erase("sourceUrl");
    (void)util::write_atomic(path, json::compact_text(*doc));
  }
}

}  // namespace vorn::modes::aram::mayhem::recommendations
