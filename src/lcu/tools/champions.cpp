#include "lcu/tools/champions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "json/compact.h"
#include "json/parse.h"
#include "lcu/tools/cache_file.h"
#include "logging/log.h"

namespace vorn::lcu::tools {
namespace {

// Lanes in reply order, each with the payload key it is read from.
struct Lane {
  std::string_view key;
  std::string_view name;
};
constexpr std::array<Lane, 5> kLanes = {{{"TOP", "TOP"},
                                         {"JUNGLE", "JUNGLE"},
                                         {"MIDDLE", "MIDDLE"},
                                         {"BOTTOM", "BOTTOM"},
                                         {"SUPPORT", "UTILITY"}}};

std::string text_or_empty(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Every top-level value an object and every value inside those a number.
bool is_rate_tables(const nlohmann::json& payload) {
  if (!payload.is_object()) return false;
  for (const auto& [lane, table] : payload.items()) {
    if (!table.is_object()) return false;
    for (const auto& [id, rate] : table.items()) {
      if (!rate.is_number()) return false;
    }
  }
  return true;
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const ChampionEntry& e) {
  j = nlohmann::ordered_json::object();
  j["id"] = e.id;
  j["name"] = e.name;
  j["alias"] = e.alias;
  j["positions"] = e.positions;
}

std::string champions_json_body(const std::vector<ChampionEntry>& entries) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& e : entries) out.push_back(e);
  return json::compact_text_lossy(out);
}

std::optional<std::int64_t> positive_id(const nlohmann::json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    auto n = value.get<std::int64_t>();
    if (n > 0) return n;
  } else if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n > 0 && n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(n);
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> parse_decimal_id(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Digits read as unsigned, so "-9223372036854775808" fits and one more does not.
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > kMax + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - magnitude);
  }
  if (magnitude > kMax) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

Result<std::vector<ChampionEntry>> parse_champion_list(const nlohmann::json& document) {
  if (!document.is_array()) return std::unexpected(std::string("champion list invalid"));
  std::vector<ChampionEntry> entries;
  entries.reserve(document.size());
  for (const auto& element : document) {
    if (!element.is_object()) continue;
    auto id_field = element.find("id");
    if (id_field == element.end()) continue;
    auto id = positive_id(*id_field);
    if (!id) continue;
    entries.push_back(
        ChampionEntry{*id, text_or_empty(element, "name"), text_or_empty(element, "alias"), {}});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ChampionEntry& a, const ChampionEntry& b) { return a.name < b.name; });
  return entries;
}

Result<std::vector<ChampionEntry>> read_champion_cache(const std::filesystem::path& path) {
  VORN_TRY(text, util::read_file(path));
  VORN_TRY(document, json::parse_plain(text));
  return parse_champion_list(document);
}

Result<std::string> extract_position_payload(std::string_view script) {
  constexpr std::string_view kOpen = "JSON.parse('";
  constexpr std::string_view kClose = "')";
  const auto open = script.find(kOpen);
  if (open == std::string_view::npos) {
    return std::unexpected(std::string("champion position payload missing"));
  }
  const auto rest = script.substr(open + kOpen.size());
  const auto close = rest.find(kClose);
  if (close == std::string_view::npos) {
    return std::unexpected(std::string("champion position payload incomplete"));
  }
  return std::string(rest.substr(0, close));
}

Result<PositionMap> parse_position_rates(std::string_view payload) {
  VORN_TRY(document, json::parse_plain(payload));
  if (!is_rate_tables(document)) {
    return std::unexpected(
        std::string("champion position payload invalid: expected an object of objects of numbers"));
  }
  PositionMap map;
  for (const auto& lane : kLanes) {
    auto table = document.find(lane.key);
    if (table == document.end()) continue;
    for (const auto& [key, rate] : table->items()) {
      auto id = parse_decimal_id(key);
      if (!id || *id <= 0 || !(rate.get<double>() > 0)) continue;
      map[*id].emplace_back(lane.name);
    }
  }
  return map;
}

void merge_positions(std::vector<ChampionEntry>& entries, const PositionMap& map) {
  for (auto& e : entries) {
    auto it = map.find(e.id);
    e.positions = it != map.end() ? it->second : std::vector<std::string>{};
  }
}

std::vector<career_store::ChampionRow> champion_rows(const std::vector<ChampionEntry>& entries) {
  std::vector<career_store::ChampionRow> rows;
  rows.reserve(entries.size());
  for (const auto& e : entries) rows.push_back({e.id, e.name});
  return rows;
}

std::vector<ChampionEntry> champions_from_rows(const std::vector<career_store::ChampionRow>& rows) {
  std::vector<ChampionEntry> entries;
  entries.reserve(rows.size());
  for (const auto& r : rows) entries.push_back({r.champion_id, r.zh_name, "", {}});
  return entries;
}

void store_champions(career_store::CareerStore& store, const std::vector<ChampionEntry>& entries) {
  if (auto r = store.upsert_champions(champion_rows(entries)); !r) {
    VORN_LOG_WARN("VORN", "champion database write failed: {}", r.error());
  }
}

}  // namespace vorn::lcu::tools
