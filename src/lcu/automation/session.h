#pragma once
// Readers of the champion-select session for the automation steps. Integers
// are JSON integers within the signed 64-bit range (texts, fractions and other
// values count as absent); only the JSON value true is true. None of them
// throws, whatever the session's shape.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/config.h"

namespace vorn::lcu::automation {

using ChampionIds = std::vector<std::int64_t>;

enum class ActionKind { Ban, Pick };

// The value reached by following object members `keys` from `v`, or nullptr.
const nlohmann::json* at_path(const nlohmann::json& v,
                              std::initializer_list<std::string_view> keys);
std::optional<std::int64_t> int_at(const nlohmann::json& v,
                                   std::initializer_list<std::string_view> keys);
bool is_true(const nlohmann::json* v);

// "localPlayerCellId", -1 when absent.
std::int64_t local_cell(const nlohmann::json& session);
// "/timer/adjustedTimeLeftInPhase" in milliseconds, 1000 when absent.
std::int64_t time_left_ms(const nlohmann::json& session);

// The integers of "/bans/myTeamBans", then of "/bans/theirTeamBans".
ChampionIds collect_bans(const nlohmann::json& session);
// The first "myTeam" entry of `cell`'s non-empty "assignedPosition", else "".
std::string assigned_position(const nlohmann::json& session, std::int64_t cell);
// The lane's list unchanged, then the Default list's ids not yet in it.
ChampionIds candidate_list(const config::AuxConfig& settings, std::string_view lane,
                           ActionKind kind);
// Keeps the ids above 0 that are not banned, in order.
void retain_allowed(ChampionIds& candidates, const ChampionIds& banned);
// Some action has this id and type, is in progress and is not completed.
bool action_open(const nlohmann::json& session, std::int64_t action_id, std::string_view type);

// Visits the action objects of "actions" (groups that are not arrays skipped),
// groups first to last or last to first, until `fn` returns true; returns the
// action it stopped at, or nullptr.
template <class F>
const nlohmann::json* find_action(const nlohmann::json& session, bool last_group_first, F&& fn) {
  const nlohmann::json* actions = at_path(session, {"actions"});
  if (!actions || !actions->is_array()) return nullptr;
  const auto n = actions->size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& group = (*actions)[last_group_first ? n - 1 - i : i];
    if (!group.is_array()) continue;
    for (const auto& action : group)
      if (fn(action)) return &action;
  }
  return nullptr;
}

}  // namespace vorn::lcu::automation
