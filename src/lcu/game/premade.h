#pragma once
// Premade groups of one team list, from party keys on the roster entries and
// from recent games played together, and the lane order of ranked games.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/game/snapshot_records.h"

namespace vorn::lcu::game {

// "partyId:<v>", "premadeId:<v>" or "groupId:<v>" from the first of those keys
// that holds a text other than "" and "0" after trimming Unicode white space,
// or a non-zero signed 64-bit integer; else "teamParticipantId:<v>" from a
// non-zero integer there; else the empty text. Compared within one team list
// only, so an equal number on the other team is another party.
std::string party_id_of(const nlohmann::json& entry);

// Positions k >= i whose party_id equals that of player i (i included).
std::vector<std::size_t> same_party_indices(const std::vector<LivePlayerDto>& players,
                                            std::size_t i);

// Writes premadeGroup only: party-key groups first, in the order of their first
// member, then groups of players linked by at least two shared games among the
// first ten recent matches (through any member), in the order of the player
// that started them. A player alone stays at 0.
void assign_premade_groups(std::vector<LivePlayerDto>& players);

// top 0, jungle 1, middle 2, bottom 3, utility 4 (ASCII case ignored, no
// trimming); any other text 99.
int lane_order(std::string_view lane);
// Stable sort by lane_order of selectedPosition.
void sort_by_lane(std::vector<LivePlayerDto>& players);

}  // namespace vorn::lcu::game
