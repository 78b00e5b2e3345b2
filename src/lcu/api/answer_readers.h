#pragma once
// Readers of the League client's summoner, ranked-stats, match-history and
// match-detail answers. They trust nothing about the shape of an answer: a
// missing member or one of another JSON type takes a default, a history game
// that cannot be read is dropped, and only a missing key field rejects a whole
// answer with a short English text. None of them throws.
#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/api/records.h"
#include "util/result.h"

namespace vorn::lcu::api {

// "solo", "flex", "aram", "normal", "arena" or "other".
std::string_view queue_key(std::int64_t queue_id);

// Error "puuid missing" when the answer has no text "puuid".
Result<SummonerProfileDto> parse_summoner_profile(const nlohmann::json& answer);
RankInfoDto parse_ranked_stats(const nlohmann::json& answer);
// `queue` may be null: the queue is then unranked.
RankQueueDto parse_rank_queue(const nlohmann::json* queue);
// The first participant is the page owner; nothing when a required member is
// missing or of another type.
std::optional<CareerMatchDto> parse_history_game(const nlohmann::json& game);
// The elements of a "games" array, unreadable ones left out, order kept.
std::vector<CareerMatchDto> parse_history_games(const nlohmann::json& games);
// Errors, tested in this order: "queueId missing", "participants missing",
// "participant stats missing", "gameId missing".
Result<MatchDetailDto> parse_match_detail(const nlohmann::json& game);

}  // namespace vorn::lcu::api
