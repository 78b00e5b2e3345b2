#include "lcu/game/premade.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "json/lenient.h"
#include "util/ascii.h"
#include "util/unicode_space.h"

namespace vorn::lcu::game {
namespace {

constexpr std::size_t kSharedGameWindow = 10;  // recent matches compared per player
constexpr std::size_t kMinSharedGames = 2;

std::unordered_set<std::uint64_t> game_ids(const LivePlayerDto& p) {
  std::unordered_set<std::uint64_t> ids;
  const auto n = std::min(kSharedGameWindow, p.recent_matches.size());
  for (std::size_t i = 0; i < n; ++i)
    if (p.recent_matches[i].game_id != 0) ids.insert(p.recent_matches[i].game_id);
  return ids;
}

std::size_t shared_games(const std::unordered_set<std::uint64_t>& a,
                         const std::unordered_set<std::uint64_t>& b) {
  std::size_t n = 0;
  for (auto id : b) n += a.count(id);
  return n;
}

}  // namespace

std::string party_id_of(const nlohmann::json& entry) {
  for (const char* key : {"partyId", "premadeId", "groupId"}) {
    const auto* v = vorn::json::member(entry, key);
    if (!v) continue;
    if (v->is_string()) {
      const auto text = util::trim_unicode_space(v->get_ref<const std::string&>());
      if (text.empty() || text == "0") continue;
      return std::string(key) + ":" + std::string(text);
    }
    if (v->is_number_integer()) {
      auto id = vorn::json::as_i64(v);
      if (id && *id != 0) return std::string(key) + ":" + std::to_string(*id);
    }
  }
  // What the client's gameflow session carries: the same number for the
  // players of one party, counted within each team.
  if (auto id = vorn::json::as_i64(vorn::json::member(entry, "teamParticipantId")); id && *id != 0)
    return "teamParticipantId:" + std::to_string(*id);
  return {};
}

std::vector<std::size_t> same_party_indices(const std::vector<LivePlayerDto>& players,
                                            std::size_t i) {
  std::vector<std::size_t> out;
  for (std::size_t k = i; k < players.size(); ++k)
    if (players[k].party_id == players[i].party_id) out.push_back(k);
  return out;
}

void assign_premade_groups(std::vector<LivePlayerDto>& players) {
  for (auto& p : players) p.premade_group = 0;
  std::int64_t next = 1;
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (players[i].premade_group > 0 || players[i].party_id.empty()) continue;
    auto members = same_party_indices(players, i);
    if (members.size() < 2) continue;
    for (auto k : members) players[k].premade_group = next;
    ++next;
  }

  std::vector<std::unordered_set<std::uint64_t>> ids;
  ids.reserve(players.size());
  for (const auto& p : players) ids.push_back(game_ids(p));
  std::vector<bool> visited(players.size(), false);
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (visited[i] || players[i].premade_group > 0) continue;
    visited[i] = true;
    std::vector<std::size_t> stack{i}, group;
    while (!stack.empty()) {
      const auto cur = stack.back();
      stack.pop_back();
      group.push_back(cur);
      for (std::size_t j = 0; j < players.size(); ++j) {
        if (visited[j] || players[j].premade_group > 0) continue;
        if (shared_games(ids[cur], ids[j]) >= kMinSharedGames) {
          visited[j] = true;
          stack.push_back(j);
        }
      }
    }
    if (group.size() < 2) continue;
    for (auto k : group) players[k].premade_group = next;
    ++next;
  }
}

int lane_order(std::string_view lane) {
  const std::string lower = util::ascii_lower(lane);
  if (lower == "top") return 0;
  if (lower == "jungle") return 1;
  if (lower == "middle") return 2;
  if (lower == "bottom") return 3;
  if (lower == "utility") return 4;
  return 99;
}

void sort_by_lane(std::vector<LivePlayerDto>& players) {
  std::stable_sort(players.begin(), players.end(), [](const auto& a, const auto& b) {
    return lane_order(a.selected_position) < lane_order(b.selected_position);
  });
}

}  // namespace vorn::lcu::game
