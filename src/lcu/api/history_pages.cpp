#include "lcu/api/history_pages.h"

#include "json/lenient.h"

namespace vorn::lcu::api {

using json::member;

Result<HistoryPage> fetch_counted_history_page(const JsonGetter& get, std::string_view puuid,
                                               std::uint32_t beg_index, std::uint32_t end_index) {
  // The request and the reading stay fetch_history_page's; the getter only
  // looks at the answer on its way through.
  std::size_t sent = 0;
  const JsonGetter counting = [&](const std::string& path,
                                  const QueryPairs& query) -> Result<nlohmann::json> {
    auto answer = get(path, query);
    if (answer) {
      const nlohmann::json* outer = member(*answer, "games");
      const nlohmann::json* games = outer ? member(*outer, "games") : nullptr;
      sent = games && games->is_array() ? games->size() : 0;
    }
    return answer;
  };
  VORN_TRY(games, fetch_history_page(counting, puuid, beg_index, end_index));
  return HistoryPage{std::move(games), sent};
}

}  // namespace vorn::lcu::api
