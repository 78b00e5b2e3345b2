#pragma once
// The player's champion in the League client's answers, read defensively: a
// value of the wrong shape counts as absent, never as an error.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace vorn::modes::aram::mayhem::overlay {

// The champion of the local player's cell in a champion-select session; 0 when
// there is none.
std::int64_t champ_select_champion(const nlohmann::json& session);

// The champion of `summoner_id` in teamOne, then teamTwo, of a gameflow
// session's gameData; 0 when none (or not at least 1).
std::int64_t game_champion(const nlohmann::json& session, std::int64_t summoner_id);

// The integer at /gameData/queue/id that fits a signed 64-bit value, or none.
std::optional<std::int64_t> gameflow_queue(const nlohmann::json& session);

}  // namespace vorn::modes::aram::mayhem::overlay
