#pragma once
// The cache files of the Mayhem store: ranking.json and one
// champion-KEY.json per champion, each the record's compact JSON text in
// UTF-8 without a final line break. Files are replaced whole through
// write_atomic, so a kill or a full disk leaves the old file, never a torn one,
// and two writers of one file cannot interleave. Reads are strict; a caller
// treats every read failure as "no usable file".
#include <filesystem>

#include "modes/aram/mayhem/recommendations/records.h"
#include "util/result.h"

namespace vorn::modes::aram::mayhem::recommendations {

Result<void> write_ranking(const std::filesystem::path& path, const MayhemRankingDto& ranking);
Result<void> write_champion(const std::filesystem::path& path,
                            const MayhemChampionRecommendationsDto& recommendations);

// The record, or the file system's or the reader's message (with its place).
Result<MayhemRankingDto> read_ranking(const std::filesystem::path& path);
Result<MayhemChampionRecommendationsDto> read_champion(const std::filesystem::path& path);

// Files of an older layout carry a top-level "sourceUrl": removes it from every
// *.json of `dir` and writes the document back compactly (keys then sorted).
// Files that cannot be read, parsed or written are left alone; a listing that
// fails, at its start or part-way, ends the step. Never fails, never throws.
void strip_source_urls(const std::filesystem::path& dir);

}  // namespace vorn::modes::aram::mayhem::recommendations
