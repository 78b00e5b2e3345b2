#pragma once
// The two League-client reads of a player's ranks and of one page of the
// player's match history.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lcu/api/records.h"
#include "util/result.h"

namespace vorn::lcu::api {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// A GET of the League client's interface: path (beginning with "/") and query
// pairs in → the decoded JSON answer, or the client error's display text.
// LcuClient::get_json behind a lambda is the production getter.
using JsonGetter =
    std::function<Result<nlohmann::json>(const std::string& path, const QueryPairs& query)>;

// `text` as one path segment: every byte other than A-Z, a-z, 0-9 and "-._~"
// becomes %XX, so a puuid can never add a segment or a query to a path. A
// valid puuid passes unchanged.
std::string encode_path_segment(std::string_view text);

// The player's ranks; any failure, or an answer with "errorCode", gives two
// unranked queues. Never fails.
RankInfoDto fetch_rank(const JsonGetter& get, std::string_view puuid);

// Games begIndex to endIndex (both included) of the player's history, or the
// request's error text, or "match history missing".
Result<std::vector<CareerMatchDto>> fetch_history_page(const JsonGetter& get,
                                                       std::string_view puuid,
                                                       std::uint32_t beg_index,
                                                       std::uint32_t end_index);

}  // namespace vorn::lcu::api
