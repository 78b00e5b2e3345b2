#include "lcu/api/requests.h"

#include "json/lenient.h"
#include "lcu/api/answer_readers.h"
#include "net/query.h"

namespace vorn::lcu::api {

using json::member;

std::string encode_path_segment(std::string_view text) {
  return net::percent_encode(text);
}

RankInfoDto fetch_rank(const JsonGetter& get, std::string_view puuid) {
  try {
    auto answer = get("/lol-ranked/v1/ranked-stats/" + encode_path_segment(puuid), {});
    if (!answer || member(*answer, "errorCode")) return {};
    return parse_ranked_stats(*answer);
  } catch (const std::exception&) {
    return {};
  }
}

Result<std::vector<CareerMatchDto>> fetch_history_page(const JsonGetter& get,
                                                       std::string_view puuid,
                                                       std::uint32_t beg_index,
                                                       std::uint32_t end_index) {
  try {
    VORN_TRY(
        answer,
        get("/lol-match-history/v1/products/lol/" + encode_path_segment(puuid) + "/matches",
            {{"begIndex", std::to_string(beg_index)}, {"endIndex", std::to_string(end_index)}}));
    const nlohmann::json* outer = member(answer, "games");
    const nlohmann::json* games = outer ? member(*outer, "games") : nullptr;
    if (!games || !games->is_array()) return std::unexpected(std::string("match history missing"));
    return parse_history_games(*games);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace vorn::lcu::api
