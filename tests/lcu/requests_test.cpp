/*
 * Runs the request helpers against a canned getter, so the tests need no client and no network. A
 * test hands fetch_rank or fetch_history_page a getter that returns a fixed answer, then checks
 * the result and, through FakeClient, the path and query that went out. The two helpers differ on
 * failure: fetch_rank turns the failing answers tried here into empty ranks, while
 * fetch_history_page passes an error text to its caller.
 */
#include "lcu/api/requests.h"

#include <gtest/gtest.h>

namespace vorn::lcu::api {
namespace {

using nlohmann::json;

// Records the requests and answers each with a canned result.
struct FakeClient {
  std::expected<json, std::string> answer;
  std::vector<std::pair<std::string, QueryPairs>> requests;
  // The lambda keeps a pointer to this FakeClient, so the object must outlive the getter and must
  // not move.
  JsonGetter getter() {
    return [this](const std::string& path, const QueryPairs& query) {
      requests.emplace_back(path, query);
      return answer;
    };
  }
};

TEST(PathSegment, Encoding) {
  // Escapes are upper-case hex per UTF-8 byte, so é becomes %C3%A9. The slash is escaped as well,
  // which keeps an id with a slash inside one path segment; dots stay as they are.
  const std::pair<std::string, std::string> cases[] = {
      {"0f6c52a1-9b3e-5c7d-8e2f-123456789abc", "0f6c52a1-9b3e-5c7d-8e2f-123456789abc"},
      {"../x?y=1#z", "..%2Fx%3Fy%3D1%23z"},
      {"a b/é", "a%20b%2F%C3%A9"},
      {"", ""}};
  for (const auto& [in, want] : cases) EXPECT_EQ(encode_path_segment(in), want);
}

TEST(FetchRank, AnyFailureIsUnranked) {
  struct Case {
    std::string name;
    std::expected<json, std::string> answer;
    std::string want_solo_tier;
  };
  const json ok = json::parse(R"({"queueMap":{"RANKED_SOLO_5x5":{"tier":"GOLD"}}})");
  // The error code row still holds a valid GOLD queueMap and its errorCode is null, so the mere
  // presence of that key is enough to discard the ranks.
  const Case cases[] = {
      {"answer", ok, "GOLD"},
      {"request failed", std::unexpected(std::string("[http_status] LCU HTTP 404")), ""},
      {"error code", json{{"errorCode", nullptr}, {"queueMap", ok["queueMap"]}}, ""},
      {"not an object", json::array(), ""},
  };
  for (const auto& c : cases) {
    FakeClient fake{c.answer, {}};
    auto rank = fetch_rank(fake.getter(), "p/1");
    EXPECT_EQ(rank.solo.tier, c.want_solo_tier) << c.name;
    // An ASSERT because the next lines read requests[0]. It also shows that a failed answer is not
    // asked for again.
    ASSERT_EQ(fake.requests.size(), 1u);
    EXPECT_EQ(fake.requests[0].first, "/lol-ranked/v1/ranked-stats/p%2F1");
    EXPECT_TRUE(fake.requests[0].second.empty());
  }
  // An exception from the getter must stay inside fetch_rank and end as default ranks, like an
  // error that is returned.
  JsonGetter throwing = [](const std::string&,
                           const QueryPairs&) -> std::expected<json, std::string> {
    throw std::runtime_error("boom");
  };
  EXPECT_EQ(fetch_rank(throwing, "p"), RankInfoDto{});
}

TEST(FetchHistoryPage, Answers) {
  const json game = json::parse(R"({"gameId":1,"queueId":450,"gameDuration":900,"gameCreation":2,
      "participants":[{"championId":3,"stats":{"win":false,"kills":1,"deaths":1,"assists":1}}]})");
  struct Case {
    std::string name;
    std::expected<json, std::string> answer;
    std::optional<std::size_t> games;  // none: the error below
    std::string error;
  };
  // Unreadable entries are dropped singly, so {game, 5} gives a page of 1. An empty inner array is
  // a valid page of 0, but a missing inner array is an error, so a caller can tell no games from
  // no usable answer.
  const Case cases[] = {
      {"two games, one unreadable", json{{"games", {{"games", {game, 5}}}}}, 1, ""},
      {"empty games", json{{"games", {{"games", json::array()}}}}, 0, ""},
      {"games is the array itself", json{{"games", json::array({game})}}, std::nullopt,
       "match history missing"},
      {"no games", json::object(), std::nullopt, "match history missing"},
      {"request failed", std::unexpected(std::string("[timeout] LCU request timed out: x")),
       std::nullopt, "[timeout] LCU request timed out: x"},
  };
  for (const auto& c : cases) {
    FakeClient fake{c.answer, {}};
    auto page = fetch_history_page(fake.getter(), "abc", 0, 49);
    ASSERT_EQ(fake.requests.size(), 1u);
    EXPECT_EQ(fake.requests[0].first, "/lol-match-history/v1/products/lol/abc/matches");
    EXPECT_EQ(fake.requests[0].second, (QueryPairs{{"begIndex", "0"}, {"endIndex", "49"}}));
    if (c.games) {
      ASSERT_TRUE(page) << c.name;
      EXPECT_EQ(page->size(), *c.games) << c.name;
    } else {
      ASSERT_FALSE(page) << c.name;
      EXPECT_EQ(page.error(), c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace vorn::lcu::api
