#pragma once
// One page of a player's match history with the number of entries the client
// sent, unreadable ones included: only that number tells whether the history
// goes on, since a page may lose entries to the reader.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/api/records.h"
#include "lcu/api/requests.h"
#include "util/result.h"

namespace vorn::lcu::api {

// The number of entries in a history page of 50 indices when the history goes on.
inline constexpr std::uint32_t kHistoryPageSpan = 50;

struct HistoryPage {
  std::vector<CareerMatchDto> games;  // the readable entries, in the client's order
  std::size_t sent = 0;               // entries in the answer, readable or not
};

// fetch_history_page of games begIndex to endIndex, counting the raw entries.
Result<HistoryPage> fetch_counted_history_page(const JsonGetter& get, std::string_view puuid,
                                               std::uint32_t beg_index, std::uint32_t end_index);

}  // namespace vorn::lcu::api
