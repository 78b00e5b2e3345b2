#pragma once
// Career summaries read live from the League client (get_career and
// search_summoner) and the summoner lookup by name that the career page shares.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/api/client_source.h"
#include "lcu/api/records.h"
#include "util/result.h"

namespace vorn::lcu::api {

// Totals over the matches that are no remake and whose queueId is not 0; every
// match stays in the list.
CareerSummaryDto build_career_summary(SummonerProfileDto profile, RankInfoDto rank,
                                      std::vector<CareerMatchDto> matches);

// The summoner of `name` (trimmed of Unicode white space here): "empty summoner
// name", "summoner not found: " + the request error, "summoner not found" for an
// answer with "errorCode", or the profile reader's text.
Result<SummonerProfileDto> find_summoner_by_name(const JsonGetter& get, std::string_view name);

// The summoner logged in to the client, with ranks and history entries
// begin (default 0) to end (default 19).
Result<CareerSummaryDto> get_career(const ClientSource& client,
                                    std::optional<std::uint32_t> begin_index,
                                    std::optional<std::uint32_t> end_index);

// The same for a player of the server found by name.
Result<CareerSummaryDto> search_summoner(const ClientSource& client, std::string_view name,
                                         std::optional<std::uint32_t> begin_index,
                                         std::optional<std::uint32_t> end_index);

}  // namespace vorn::lcu::api
