// When get_career_page asks for a client and starts the award filling, with an
// in-process scripted client.
#include <gtest/gtest.h>

#include <atomic>

#include "lcu/api/answer_readers.h"
#include "lcu/api/career_page.h"
#include "lcu/career_store_fixture.h"
#include "lcu/scripted_league.h"
#include "support/test_app.h"

namespace vorn::lcu::api {
namespace {

using testing::ScriptedLeague;
// Measures what loading a career page costs the client: whether one is asked for at all, and which
// game details are then requested. A bench joins a store in a temporary directory to a scripted
// client and counts each call of the client source. Tests first put games, checked marks or claims
// into the store, then load one page, and read the counters only after background work has ended.
constexpr const char* kPuuid = "p-1";

struct PageBench {
  PageBench() {
    auto opened = career_store::CareerStore::open(app.dir.path(), app.clock);
    EXPECT_TRUE(opened);
    store = *opened;
  }
  // The source, counting how often a client is asked for.
  ClientSource source() {
    return [this]() -> std::expected<JsonGetter, std::string> {
      ++clients;
      return league.getter();
    };
  }
  void store_games(const std::vector<nlohmann::json>& games) {
    CareerSummaryDto s;
    s.profile = career_store::profile(kPuuid);
    // The parse result is dereferenced unchecked, so the games passed in must be ones
    // parse_history_game accepts.
    for (const auto& g : games) s.matches.push_back(*parse_history_game(g));
    ASSERT_TRUE(store->save_career(s, false));
  }
  career_store::CareerPageDto page() {
    CareerPageQuery q;
    q.target_puuid = kPuuid;
    auto p = get_career_page(app.app, source(), store, q);
    EXPECT_TRUE(p) << p.error();
    // Without this wait the caller could read the request log or the events while the filling is
    // still running.
    app.runtime.wait_idle();  // the spawned filling, if any, has run
    return p ? *p : career_store::CareerPageDto{};
  }

  vorn::testing::TestApp app;
  std::shared_ptr<career_store::CareerStore> store;
  ScriptedLeague league;
  std::atomic<int> clients{0};
};

TEST(CareerPageClaims, NoClientAskedWhenNothingNeedsFilling) {
  struct Case {
    std::string name;
    std::vector<nlohmann::json> games;
    bool check_all;
  };
  const std::vector<Case> cases = {
      {"empty page", {}, false},
      {"only remakes",
       {testing::history_game(1, 30, false, 420, true),
        testing::history_game(2, 20, true, 450, true)},
       false},
      {"all checked", testing::history_of(3), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageBench b;
    b.store_games(c.games);
    // A detail without participants gives nobody an award but still marks its game as checked, so
    // no game is left to fill.
    if (c.check_all) {
      for (const auto& g : c.games) {
        MatchDetailDto d;
        d.game_id = g["gameId"].get<std::uint64_t>();
        ASSERT_TRUE(b.store->hydrate_awards(d));
      }
    }
    b.page();
    EXPECT_EQ(b.clients, 0);
    EXPECT_TRUE(b.league.log().empty());
  }
}

TEST(CareerPageClaims, GamesBeingFilledAreNotClaimedAgain) {
  PageBench b;
  auto games = testing::history_of(3, 10);
  b.store_games(games);
  for (const auto& g : games) {
    const auto id = g["gameId"].get<std::uint64_t>();
    b.league.set_detail(id, testing::detail_answer(id, {{kPuuid, true, 9}, {"x", false, 1}}));
  }
  // The claim is kept in a local that lives to the end of the test, so 10 and 11 stay taken while
  // the page loads.
  auto busy = b.store->claim_awards({10, 11});  // another page's task is filling these
  ASSERT_TRUE(busy);

  b.page();
  EXPECT_EQ(b.league.count_prefix("/lol-match-history/v1/games/10"), 0u);
  EXPECT_EQ(b.league.count_prefix("/lol-match-history/v1/games/11"), 0u);
  EXPECT_EQ(b.league.count_prefix("/lol-match-history/v1/games/12"), 1u);
  // Only game 12 was free to be filled, and it gives one event.
  EXPECT_EQ(b.app.shell.events_named("career://updated").size(), 1u);
  // The task released its own claim and left the other caller's alone.
  auto again = b.store->claim_awards({10, 12});
  ASSERT_TRUE(again);
  // Game 10 is still held by `busy`, so asking for 10 and 12 yields 12 alone.
  EXPECT_EQ(again->ids(), std::vector<std::uint64_t>{12});
}

}  // namespace
}  // namespace vorn::lcu::api
