// Which copy of a match detail fetch_match_detail gives, with an in-process
// scripted client.
#include "lcu/api/match_detail.h"

#include <gtest/gtest.h>

#include "lcu/api/answer_readers.h"
#include "lcu/career_store_fixture.h"
#include "lcu/scripted_league.h"

namespace vorn::lcu::api {
namespace {

using testing::ScriptedLeague;
constexpr std::uint64_t kGame = 42;

MatchDetailDto stored_detail(std::int64_t queue_id, bool teams, bool augments) {
  MatchDetailDto d;
  d.game_id = kGame;
  d.queue_id = queue_id;
  d.queue_key = std::string(queue_key(queue_id));
  if (teams) d.teams.push_back(MatchTeamDto{100, 1, 2, 3, 4});
  d.has_augment_data = augments;
  MatchParticipantDto p;
  p.puuid = "stored";
  d.participants.push_back(p);
  return d;
}

TEST(FetchMatchDetail, StoredOrFromTheClient) {
  using Answer = ScriptedLeague::Answer;
  struct Case {
    std::string name;
    std::optional<MatchDetailDto> stored;
    bool client;
    std::optional<Answer> client_answer;  // none: the scripted detail
    std::string want;                     // "stored", "client" or the error text
    std::size_t want_requests;
  };
  const std::vector<Case> cases = {
      {"complete copy, client", stored_detail(450, true, false), true, {}, "stored", 0},
      {"complete copy, no client", stored_detail(450, true, false), false, {}, "stored", 0},
      {"mayhem without augments, client", stored_detail(2400, true, false), true, {}, "client", 1},
      {"mayhem without augments, no client",
       stored_detail(2400, true, false),
       false,
       {},
       "stored",
       0},
      {"mayhem with augments", stored_detail(2400, true, true), true, {}, "stored", 0},
      {"no teams, client fails", stored_detail(420, false, false), true,
       Answer(std::unexpected(std::string("[http_status] LCU HTTP 500"))),
       "[http_status] LCU HTTP 500", 1},
      {"nothing stored, client", std::nullopt, true, {}, "client", 1},
      {"nothing stored, no client",
       std::nullopt,
       false,
       {},
       "[disconnected] LCU is not connected",
       0},
      {"unusable answer", std::nullopt, true, Answer(nlohmann::json{{"queueId", 420}}),
       "participants missing", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vorn::testing::TempDir dir;
    auto store = career_store::CareerStore::open(dir.path()).value();
    if (c.stored) {
      ASSERT_TRUE(store->save_match_detail(*c.stored));
    }
    ScriptedLeague league;
    league.set_detail(kGame, testing::detail_answer(kGame, {{"client", true, 3}}));
    if (c.client_answer) {
      league.set_override([&](const testing::LoggedRequest&) { return c.client_answer; });
    }
    const std::optional<JsonGetter> get =
        c.client ? std::optional<JsonGetter>(league.getter()) : std::nullopt;

    auto detail = fetch_match_detail(get, *store, kGame);
    EXPECT_EQ(league.log().size(), c.want_requests);
    if (c.want == "stored" || c.want == "client") {
      ASSERT_TRUE(detail) << detail.error();
      EXPECT_EQ(detail->participants.at(0).puuid, c.want);
      // What the client gave is stored for the next time.
      EXPECT_EQ(store->get_match_detail(kGame).value()->participants.at(0).puuid, c.want);
    } else {
      ASSERT_FALSE(detail);
      EXPECT_EQ(detail.error(), c.want);
    }
  }
}

TEST(PageGameIds, SkipsRemakes) {
  auto m = [](std::uint64_t id, bool remake) {
    CareerMatchDto x;
    x.game_id = id;
    x.remake = remake;
    return x;
  };
  EXPECT_EQ(page_game_ids({m(1, true), m(2, false), m(3, false)}),
            (std::vector<std::uint64_t>{2, 3}));
  EXPECT_EQ(page_game_ids({}), std::vector<std::uint64_t>{});
}

}  // namespace
}  // namespace vorn::lcu::api
