#pragma once
// The detail of one match: the stored copy when it is complete, else the
// League client's, which is then stored.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "lcu/api/records.h"
#include "lcu/api/requests.h"
#include "lcu/career_store.h"
#include "util/result.h"

namespace vorn::lcu::api {

// A stored detail is complete when it has teams and, for ARAM Mayhem (queue
// 2400), its augment data.
bool is_complete_detail(const MatchDetailDto& detail);

// `get` is none when no client is connected: a stored detail is then returned
// even when incomplete, and nothing stored gives the disconnected text. With a
// client, a stored copy that no longer reads back counts as missing and is
// replaced by the client's.
Result<MatchDetailDto> fetch_match_detail(const std::optional<JsonGetter>& get,
                                          career_store::CareerStore& store, std::uint64_t game_id);

// The game ids of the matches that are no remake, in list order.
std::vector<std::uint64_t> page_game_ids(const std::vector<CareerMatchDto>& matches);

}  // namespace vorn::lcu::api

namespace vorn::lcu::api {

// get_match_detail: the detail (asking the client when one is connected and
// the stored copy is not complete), with the game's awards brought up to date.
Result<MatchDetailDto> get_match_detail(const std::optional<JsonGetter>& get,
                                        career_store::CareerStore& store, std::uint64_t game_id);

}  // namespace vorn::lcu::api
