/*
 * Finds build data in the nested page rows by searching for marks rather than following fixed
 * paths, so a group may sit at any depth. The item and spell parsers first locate whole groups by
 * prefix, then run the id, number and sample-size collectors inside each group, which keeps values
 * of different groups apart. The collectors append in walk order, and that order carries meaning:
 * whether a number is a pick rate or a win rate depends on its place. Only the item build reports
 * an error; the other parsers return empty or default results when nothing matches.
 */
#include "lcu/ranked_rift/build_readers.h"

#include <charconv>
#include <unordered_set>

#include "lcu/ranked_rift/page.h"
#include "web/flight_rows.h"

namespace vorn::lcu::ranked_rift {
namespace {

using nlohmann::json;

constexpr std::string_view kGames = "场";
constexpr std::size_t kMaxItemVariants = 5;
constexpr std::size_t kMaxSpellBuilds = 3;

// Object members in ascending bytewise key order: nlohmann::json keeps them so.
template <class F>
void for_each_child(const json& v, F&& f) {
  // nlohmann::json iterates a non-null scalar as a range of one element, the scalar itself.
  // Without this test the recursive walks would never end on a number or string.
  if (v.is_array() || v.is_object())
    for (const auto& child : v) f(child);
}

bool starts_with(const json& v, std::string_view prefix) {
  return v.is_string() && v.get_ref<const std::string&>().starts_with(prefix);
}

bool is_string_equal(const json& v, std::string_view text) {
  return v.is_string() && v.get_ref<const std::string&>() == text;
}

const json* member(const json& object, const char* key) {
  // The returned pointer refers into the document and is valid only while that document lives
  // unchanged.
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The marker character separates counts from other figures: "1,234场" gives 1234, while "52.3%" is
// rejected instead of being read as 523.
std::optional<std::int64_t> games_count(std::string_view text) {
  if (text.find(kGames) == std::string_view::npos) return std::nullopt;
  const std::string digits = digits_only(text);
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A digit run too large for 64 bits makes from_chars report an error, so it yields no count
  // rather than a wrong one.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

template <class T>
void drop_consecutive_repeats(std::vector<T>& list) {
  // Removes only neighbouring repeats: Q, Q, W, Q becomes Q, W, Q. A value that comes back later
  // is kept because the sequence matters.
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Ties a group prefix to the list it fills. The pointer to member lets one table drive both
// collecting and deduplicating in parse_item_build.
struct ItemGroup {
  std::string_view prefix;
  std::vector<RankedItemVariantDto> RankedItemBuildDto::*list;
};
constexpr ItemGroup kItemGroups[] = {
    {"starter_items_", &RankedItemBuildDto::starter},
    {"boots_", &RankedItemBuildDto::boots},
    {"core_items_", &RankedItemBuildDto::core},
    {"depth_4_item_", &RankedItemBuildDto::fourth},
    {"depth_5_item_", &RankedItemBuildDto::fifth},
    {"depth_6_item_", &RankedItemBuildDto::sixth},
};

}  // namespace

std::string digits_only(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out.push_back(c);
  return out;
}

void find_meta_groups(const json& value, std::string_view prefix, std::vector<const json*>& out) {
  // The size test must come first, since value[2] is read right after it. A match ends the
  // descent, so a group nested inside another is not reported separately. The stored pointers
  // refer into the rows, which must outlive `out`.
  if (value.is_array() && value.size() >= 3 && starts_with(value[2], prefix)) {
    out.push_back(&value);
    return;
  }
  for_each_child(value, [&](const json& c) { find_meta_groups(c, prefix, out); });
}

void collect_meta_ids(const json& value, std::string_view meta_type,
                      std::vector<std::int64_t>& out) {
  if (value.is_object()) {
    const json* type = member(value, "metaType");
    const json* id = member(value, "metaId");
    // An id that is not an integer in the signed 64-bit range is skipped. The walk below continues
    // into the members of a matching object too, so nested ids follow their parent's.
    if (type && id && is_string_equal(*type, meta_type))
      if (auto n = as_integer(*id)) out.push_back(*n);
  }
  for_each_child(value, [&](const json& c) { collect_meta_ids(c, meta_type, out); });
}

void collect_strong_numbers(const json& value, std::vector<double>& out) {
  // An element is an array with its tag at index 1 and its properties at index 3; the size test
  // covers both reads.
  if (value.is_array() && value.size() >= 4 && is_string_equal(value[1], "strong") &&
      value[3].is_object()) {
    if (const json* children = member(value[3], "children")) {
      if (children->is_number()) {
        out.push_back(*as_real(*children));
      } else if (children->is_array()) {
        for (const auto& e : *children) {
          if (e.is_number()) {
            out.push_back(*as_real(e));
            // One element contributes at most one number of its own: children of [52.3, "%"] give
            // 52.3. A second number from the same element would shift the positions by which
            // callers tell pick rate from win rate.
            break;
          }
        }
      }
    }
  }
  for_each_child(value, [&](const json& c) { collect_strong_numbers(c, out); });
}

std::optional<std::int64_t> find_sample_size(const json& value) {
  if (value.is_object()) {
    for (const auto& c : value)
      if (auto n = find_sample_size(c)) return n;
    return std::nullopt;
  }
  if (value.is_array()) {
    // The count and its marker may be separate strings of one array, so the direct strings are
    // joined before the test: ["1,234", "场"] becomes "1,234场" and gives 1234. Only when the joined
    // text holds no count are the elements searched one by one.
    std::string joined;
    for (const auto& e : value)
      if (e.is_string()) joined += e.get_ref<const std::string&>();
    if (auto n = games_count(joined)) return n;
    for (const auto& e : value)
      if (auto n = find_sample_size(e)) return n;
    return std::nullopt;
  }
  if (value.is_string()) return games_count(value.get_ref<const std::string&>());
  return std::nullopt;
}

void collect_item_variants(const json& row, std::string_view prefix,
                           std::vector<RankedItemVariantDto>& out) {
  // In depth groups the first number is the win rate and pick_rate keeps its initial value.
  // Elsewhere the first is the pick rate and the second the win rate: 12.5, 53 gives pick 12.5 and
  // win 53.
  const bool depth_group = prefix.starts_with("depth_");
  std::vector<const json*> groups;
  find_meta_groups(row, prefix, groups);
  for (const json* group : groups) {
    std::vector<std::int64_t> ids;
    collect_meta_ids(*group, "item", ids);
    std::vector<std::int64_t> kept;
    std::unordered_set<std::int64_t> seen;
    // Drops ids below 1 and every later repeat, adjacent or not, while keeping first-seen order:
    // 7, 0, 7, 9 becomes 7, 9.
    for (auto id : ids)
      if (id >= 1 && seen.insert(id).second) kept.push_back(id);
    // A group without a usable id gives no variant, whatever rates it shows. Missing rates or a
    // missing sample size, by contrast, become 0.
    if (kept.empty()) continue;
    std::vector<double> numbers;
    collect_strong_numbers(*group, numbers);
    RankedItemVariantDto variant;
    variant.item_ids = std::move(kept);
    if (depth_group) {
      variant.win_rate = numbers.empty() ? 0 : numbers[0];
    } else {
      variant.pick_rate = numbers.empty() ? 0 : numbers[0];
      variant.win_rate = numbers.size() < 2 ? 0 : numbers[1];
    }
    variant.sample_size = find_sample_size(*group).value_or(0);
    out.push_back(std::move(variant));
  }
}

void dedup_item_variants(std::vector<RankedItemVariantDto>& variants) {
  std::unordered_set<std::string> seen;
  std::vector<RankedItemVariantDto> kept;
  for (auto& v : variants) {
    std::string key;
    for (std::size_t i = 0; i < v.item_ids.size(); ++i) {
      // The separator keeps different lists apart: 1, 23 gives "1-23" and 12, 3 gives "12-3",
      // where plain joining would make both "123". Item order is part of the key, so the same
      // items in another order count as a different variant.
      if (i) key += '-';
      key += std::to_string(v.item_ids[i]);
    }
    if (!seen.insert(std::move(key)).second) continue;
    kept.push_back(std::move(v));
    // The limit counts distinct variants, so repeats do not use up places. The first of several
    // equal variants wins, with its rates.
    if (kept.size() == kMaxItemVariants) break;
  }
  variants = std::move(kept);
}

Result<RankedItemBuildDto> parse_item_build(const Rows& rows) {
  RankedItemBuildDto build;
  for (const auto& row : rows)
    for (const auto& group : kItemGroups)
      collect_item_variants(row, group.prefix, build.*group.list);
  // Deduplicating waits until all rows are read, because several rows can add to the same list.
  for (const auto& group : kItemGroups) dedup_item_variants(build.*group.list);
  // Starter and core items are the required minimum; without either, the page layout is taken to
  // have changed. Boots and the later slots may be empty.
  if (build.starter.empty() || build.core.empty())
    return std::unexpected(std::string(kItemsChanged));
  return build;
}

std::optional<RankedSpellBuildDto> spell_build_from_group(const json& group) {
  std::vector<std::int64_t> ids;
  collect_meta_ids(group, "spell", ids);
  drop_consecutive_repeats(ids);
  // Checked after neighbouring repeats are gone: 4, 4, 14 leaves two spells and passes, while 4, 4
  // leaves one and is rejected.
  if (ids.size() < 2) return std::nullopt;
  std::vector<double> numbers;
  collect_strong_numbers(group, numbers);
  RankedSpellBuildDto build;
  build.spell_ids = std::move(ids);
  build.pick_rate = numbers.empty() ? 0 : numbers[0];
  build.win_rate = numbers.size() < 2 ? 0 : numbers[1];
  build.sample_size = find_sample_size(group).value_or(0);
  return build;
}

std::vector<RankedSpellBuildDto> parse_spell_builds(const Rows& rows) {
  std::vector<const json*> groups;
  for (const auto& row : rows) find_meta_groups(row, "spells_table_", groups);
  std::vector<RankedSpellBuildDto> out;
  for (const json* group : groups) {
    // Counts accepted builds, so a rejected group does not take one of the three places.
    if (out.size() == kMaxSpellBuilds) break;
    if (auto build = spell_build_from_group(*group)) out.push_back(std::move(*build));
  }
  return out;
}

// Compares string values only; object member names are not looked at.
bool has_skill_order_marker(const json& value) {
  if (is_string_equal(value, "SkillOrder Table")) return true;
  if (value.is_array() || value.is_object())
    for (const auto& c : value)
      if (has_skill_order_marker(c)) return true;
  return false;
}

void collect_skill_keys(const json& value, std::vector<std::string>& out) {
  if (value.is_object()) {
    const json* type = member(value, "metaType");
    const json* extra = member(value, "extraData");
    if (type && extra && is_string_equal(*type, "skill") && extra->is_string()) {
      const auto& letter = extra->get_ref<const std::string&>();
      // Other letters are left out, R included. Skipped entries leave no gap, so Q, R, Q is
      // collected as Q, Q and later merges into a single Q.
      if (letter == "Q" || letter == "W" || letter == "E") out.push_back(letter);
    }
  }
  for_each_child(value, [&](const json& c) { collect_skill_keys(c, out); });
}

std::vector<std::string> parse_skill_order(const Rows& rows) {
  for (const auto& row : rows) {
    if (!has_skill_order_marker(row)) continue;
    std::vector<std::string> letters;
    collect_skill_keys(row, letters);
    drop_consecutive_repeats(letters);
    // A marked row without usable letters does not end the search; the next marked row is tried.
    if (!letters.empty()) return letters;
  }
  return {};
}

std::optional<RankedChampionSummaryDto> find_summary(const json& value) {
  if (value.is_object()) {
    const json* win = member(value, "rateWin");
    const json* pick = member(value, "ratePick");
    const json* ban = member(value, "rateBan");
    // All three rates must be numbers in the same object. An object that fails this is still
    // searched inside, so a partial match higher up does not hide a complete one below.
    if (win && pick && ban && win->is_number() && pick->is_number() && ban->is_number())
      return RankedChampionSummaryDto{*as_real(*win), *as_real(*pick), *as_real(*ban)};
  }
  if (value.is_array() || value.is_object())
    for (const auto& c : value)
      if (auto s = find_summary(c)) return s;
  return std::nullopt;
}

RankedChampionSummaryDto parse_summary(const Rows& rows) {
  for (const auto& row : rows)
    if (auto s = find_summary(row)) return *s;
  return {};
}

Result<RankedItemBuildDto> parse_item_build(std::string_view flight_text) {
  return parse_item_build(web::parse_flight_rows(flight_text));
}
std::vector<RankedSpellBuildDto> parse_spell_builds(std::string_view flight_text) {
  return parse_spell_builds(web::parse_flight_rows(flight_text));
}
std::vector<std::string> parse_skill_order(std::string_view flight_text) {
  return parse_skill_order(web::parse_flight_rows(flight_text));
}
RankedChampionSummaryDto parse_summary(std::string_view flight_text) {
  return parse_summary(web::parse_flight_rows(flight_text));
}

// Searches the raw text, so it works even where no row can be parsed. Reading stops at the first
// other character: "14.10b" gives "14.10", and a value starting with a letter gives "".
std::string parse_patch(std::string_view flight_text) {
  constexpr std::string_view kMarker = "\"patch\":\"";
  const std::size_t at = flight_text.find(kMarker);
  if (at == std::string_view::npos) return "";
  std::size_t i = at + kMarker.size();
  const std::size_t start = i;
  while (i < flight_text.size() &&
         ((flight_text[i] >= '0' && flight_text[i] <= '9') || flight_text[i] == '.'))
    ++i;
  return std::string(flight_text.substr(start, i - start));
}

}  // namespace vorn::lcu::ranked_rift
