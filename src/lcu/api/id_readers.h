#pragma once
// Readers of ids inside match answers: item slots, augment ids under their many
// keys, and the teams of a match detail. None of them fails.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/api/records.h"

namespace vorn::lcu::api {

// The integer values of "item0" to "item6" of a stats object, in slot order.
std::vector<std::int64_t> collect_item_ids(const nlohmann::json& stats);

// Keeps ASCII letters (lower-cased) and digits and drops every other character.
std::string lowercase_key(std::string_view key);

// Appends the positive ids found in `value` (an integer, a decimal text, or
// arrays of them, nested too) that `list` does not hold yet.
void collect_id_values(const nlohmann::json& value, std::vector<std::int64_t>& list);

// The augment ids of a participant, from the participant object and its stats.
std::vector<std::int64_t> collect_augment_ids(const nlohmann::json& participant);

std::optional<MatchTeamDto> parse_match_team(const nlohmann::json& team);
std::vector<MatchTeamDto> parse_match_teams(const nlohmann::json& teams);  // an array

}  // namespace vorn::lcu::api
