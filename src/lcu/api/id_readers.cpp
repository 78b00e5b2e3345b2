#include "lcu/api/id_readers.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "json/lenient.h"

namespace vorn::lcu::api {

using json::as_i64;
using json::member;

namespace {

// A decimal integer with an optional sign and digits only, within 64 bits.
std::optional<std::int64_t> decimal_text(std::string_view s) {
  std::string_view digits = s;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  if (s[0] == '+') s.remove_prefix(1);
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// The slot number of an augment slot key ("augment3", "playeraugment2id"), 1 to 8.
std::optional<int> slot_of(const std::string& key) {
  std::string_view rest;
  if (key.starts_with("playeraugment"))
    rest = std::string_view(key).substr(13);
  else if (key.starts_with("augment"))
    rest = std::string_view(key).substr(7);
  else
    return std::nullopt;
  if (rest.size() >= 2 && rest.ends_with("id")) rest.remove_suffix(2);
  if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  unsigned n = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
    if (n > 255) return std::nullopt;
  }
  if (n < 1 || n > 8) return std::nullopt;
  return static_cast<int>(n);
}

bool is_list_key(const std::string& key) {
  return key == "augments" || key == "augmentids" || key == "kiwiaugments" ||
         key == "cherryaugments" || key == "playeraugments" || key == "playeraugmentids";
}

void add_candidate(std::int64_t id, std::vector<std::int64_t>& list) {
  if (id > 0 && std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

}  // namespace

std::vector<std::int64_t> collect_item_ids(const nlohmann::json& stats) {
  std::vector<std::int64_t> ids;
  for (int n = 0; n <= 6; ++n) {
    if (auto v = as_i64(member(stats, "item" + std::to_string(n)))) ids.push_back(*v);
  }
  return ids;
}

std::string lowercase_key(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (c >= 'A' && c <= 'Z')
      out += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      out += c;
  }
  return out;
}

void collect_id_values(const nlohmann::json& value, std::vector<std::int64_t>& list) {
  // Walked with an explicit stack: answers may nest arrays arbitrarily deep.
  std::vector<std::pair<const nlohmann::json*, std::size_t>> stack;
  auto visit = [&](const nlohmann::json& v) {
    if (v.is_array()) {
      stack.emplace_back(&v, 0);
    } else if (auto i = as_i64(&v)) {
      add_candidate(*i, list);
    } else if (v.is_string()) {
      if (auto t = decimal_text(v.get_ref<const std::string&>())) add_candidate(*t, list);
    }
  };
  visit(value);
  while (!stack.empty()) {
    auto& [array, index] = stack.back();
    if (index >= array->size()) {
      stack.pop_back();
      continue;
    }
    const nlohmann::json& element = (*array)[index++];
    visit(element);
  }
}

std::vector<std::int64_t> collect_augment_ids(const nlohmann::json& participant) {
  std::vector<std::int64_t> ids;
  std::vector<std::pair<int, const nlohmann::json*>> slots;
  const nlohmann::json* sources[] = {&participant, member(participant, "stats")};
  for (const nlohmann::json* source : sources) {
    if (!source || !source->is_object()) continue;
    for (auto it = source->begin(); it != source->end(); ++it) {
      std::string key = lowercase_key(it.key());
      if (is_list_key(key)) {
        collect_id_values(it.value(), ids);
      } else if (auto slot = slot_of(key)) {
        slots.emplace_back(*slot, &it.value());
      }
    }
  }
  std::stable_sort(slots.begin(), slots.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [slot, value] : slots) collect_id_values(*value, ids);
  return ids;
}

std::optional<MatchTeamDto> parse_match_team(const nlohmann::json& team) {
  auto id = as_i64(member(team, "teamId"));
  if (!id) return std::nullopt;
  MatchTeamDto t;
  t.team_id = *id;
  t.tower_kills = as_i64(member(team, "towerKills"));
  t.dragon_kills = as_i64(member(team, "dragonKills"));
  t.baron_kills = as_i64(member(team, "baronKills"));
  t.inhibitor_kills = as_i64(member(team, "inhibitorKills"));
  return t;
}

std::vector<MatchTeamDto> parse_match_teams(const nlohmann::json& teams) {
  std::vector<MatchTeamDto> out;
  if (!teams.is_array()) return out;
  for (const auto& element : teams)
    if (auto t = parse_match_team(element)) out.push_back(std::move(*t));
  return out;
}

}  // namespace vorn::lcu::api
