#pragma once
// The performance score of one player in one game: 0.0 for remakes and games
// shorter than 300 s, otherwise 4.0 to 13.0 with one decimal.
#include <nlohmann/json.hpp>

#include <cstdint>

namespace vorn::lcu::api {

double performance_score(std::int64_t queue_id, std::int64_t game_duration, bool win, bool remake,
                         const nlohmann::json& stats);

}  // namespace vorn::lcu::api
