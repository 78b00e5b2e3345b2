#pragma once
// The champion catalogue's pieces: the summary document read into entries,
// the lanes from the champion-statistics script, the rows of the champions table.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lcu/career_store.h"
#include "util/result.h"

namespace vorn::lcu::tools {

inline constexpr const char* kChampionSummaryFile = "champion-summary-zh_cn.json";
inline constexpr const char* kChampionPositionsFile = "champion-position-rates.json";
inline constexpr std::string_view kChampionSummaryPath =
    "/latest/plugins/rcp-be-lol-game-data/global/zh_cn/v1/champion-summary.json";
inline constexpr std::string_view kChampionStatisticsPath =
    "/latest/plugins/rcp-fe-lol-champion-statistics/global/default/"
    "rcp-fe-lol-champion-statistics.js";

struct ChampionEntry {
  std::int64_t id = 0;                 // always > 0
  std::string name;                    // as the summary gives it, not trimmed
  std::string alias;                   // the English key; empty from the table
  std::vector<std::string> positions;  // TOP, JUNGLE, MIDDLE, BOTTOM, UTILITY, in that order
  bool operator==(const ChampionEntry&) const = default;
};
// {"id","name","alias","positions"}, all always written.
void to_json(nlohmann::ordered_json& j, const ChampionEntry& entry);

// Champion id to its lanes.
using PositionMap = std::unordered_map<std::int64_t, std::vector<std::string>>;

// The reply: the compact JSON array of the entries.
std::string champions_json_body(const std::vector<ChampionEntry>& entries);

// Entries with a valid id (a JSON integer in the signed 64-bit range, above 0),
// sorted by name byte-wise, equal names in document order; "champion list
// invalid" when the document is not an array.
Result<std::vector<ChampionEntry>> parse_champion_list(const nlohmann::json& document);
// The file read, parsed and handed to parse_champion_list; the file system's
// text, the parser's text or "champion list invalid".
Result<std::vector<ChampionEntry>> read_champion_cache(const std::filesystem::path& path);

// The text between the first "JSON.parse('" and the next "')"; "champion
// position payload missing" / "champion position payload incomplete".
Result<std::string> extract_position_payload(std::string_view script);
// An object of objects of numbers, lanes TOP JUNGLE MIDDLE BOTTOM SUPPORT
// (SUPPORT as UTILITY); any other shape is the parser's error text.
Result<PositionMap> parse_position_rates(std::string_view payload);
// Each entry's lanes from `map`, none when the map has no such id.
void merge_positions(std::vector<ChampionEntry>& entries, const PositionMap& map);

std::vector<career_store::ChampionRow> champion_rows(const std::vector<ChampionEntry>& entries);
std::vector<ChampionEntry> champions_from_rows(const std::vector<career_store::ChampionRow>& rows);
// Writes the rows in one transaction; a failure is only logged.
void store_champions(career_store::CareerStore& store, const std::vector<ChampionEntry>& entries);

// "+"? or "-"? then digits only, within the signed 64-bit range.
std::optional<std::int64_t> parse_decimal_id(std::string_view text);
// A JSON integer in the signed 64-bit range and above 0.
std::optional<std::int64_t> positive_id(const nlohmann::json& value);

}  // namespace vorn::lcu::tools
