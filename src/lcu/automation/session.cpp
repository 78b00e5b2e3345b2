#include "lcu/automation/session.h"

#include <algorithm>

#include "json/lenient.h"

namespace vorn::lcu::automation {

using nlohmann::json;
using vorn::json::as_i64;
using vorn::json::member;

const json* at_path(const json& v, std::initializer_list<std::string_view> keys) {
  const json* at = &v;
  for (auto key : keys) {
    at = member(*at, key);
    if (!at) return nullptr;
  }
  return at;
}

std::optional<std::int64_t> int_at(const json& v, std::initializer_list<std::string_view> keys) {
  return as_i64(at_path(v, keys));
}

bool is_true(const json* v) {
  return v && v->is_boolean() && v->get<bool>();
}

std::int64_t local_cell(const json& session) {
  return int_at(session, {"localPlayerCellId"}).value_or(-1);
}

std::int64_t time_left_ms(const json& session) {
  return int_at(session, {"timer", "adjustedTimeLeftInPhase"}).value_or(1000);
}

ChampionIds collect_bans(const json& session) {
  ChampionIds out;
  for (auto side : {"myTeamBans", "theirTeamBans"}) {
    const json* list = at_path(session, {"bans", side});
    if (!list || !list->is_array()) continue;
    for (const auto& id : *list)
      if (auto v = as_i64(&id)) out.push_back(*v);
  }
  return out;
}

std::string assigned_position(const json& session, std::int64_t cell) {
  const json* team = member(session, "myTeam");
  if (!team || !team->is_array()) return {};
  for (const auto& player : *team) {
    if (as_i64(member(player, "cellId")) != cell) continue;
    return vorn::json::as_text(member(player, "assignedPosition")).value_or(std::string());
  }
  return {};
}

ChampionIds candidate_list(const config::AuxConfig& s, std::string_view lane, ActionKind kind) {
  const bool ban = kind == ActionKind::Ban;
  const ChampionIds* lane_list = nullptr;
  if (lane == "top")
    lane_list = ban ? &s.auto_ban_top : &s.auto_pick_top;
  else if (lane == "jungle")
    lane_list = ban ? &s.auto_ban_jug : &s.auto_pick_jug;
  else if (lane == "middle")
    lane_list = ban ? &s.auto_ban_mid : &s.auto_pick_mid;
  else if (lane == "bottom")
    lane_list = ban ? &s.auto_ban_bot : &s.auto_pick_bot;
  else if (lane == "utility")
    lane_list = ban ? &s.auto_ban_sup : &s.auto_pick_sup;
  ChampionIds out = lane_list ? *lane_list : ChampionIds{};
  for (auto id : ban ? s.auto_ban_default : s.auto_pick_default)
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  return out;
}

void retain_allowed(ChampionIds& candidates, const ChampionIds& banned) {
  std::erase_if(candidates, [&](std::int64_t id) {
    return id <= 0 || std::find(banned.begin(), banned.end(), id) != banned.end();
  });
}

bool action_open(const json& session, std::int64_t action_id, std::string_view type) {
  return find_action(session, false, [&](const json& a) {
           return as_i64(member(a, "id")) == action_id &&
                  vorn::json::as_text(member(a, "type")) == type &&
                  is_true(member(a, "isInProgress")) && !is_true(member(a, "completed"));
         }) != nullptr;
}

}  // namespace vorn::lcu::automation
