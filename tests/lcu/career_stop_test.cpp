// The long career tasks end at their next request once the program stops.
#include <gtest/gtest.h>

#include "lcu/api/award_hydration.h"
#include "lcu/api/career_refresh.h"
#include "lcu/career_store_fixture.h"
#include "lcu/scripted_league.h"
#include "support/test_app.h"

namespace vorn::lcu::api {
namespace {

using testing::ScriptedLeague;
constexpr const char* kPuuid = "p-stop";

struct StopBench {
  vorn::testing::TestApp app;
  ScriptedLeague league;
  std::shared_ptr<career_store::CareerStore> store;
  StopBench() {
    auto opened = career_store::CareerStore::open(app.dir.path(), app.clock);
    EXPECT_TRUE(opened) << opened.error();
    store = *opened;
    CareerSummaryDto s;
    s.profile = career_store::profile(kPuuid);
    EXPECT_TRUE(store->save_career(s, false));
  }
};

TEST(CareerStop, HistorySyncEndsAtTheNextPageOnceStopped) {
  StopBench b;
  b.league.set_history(kPuuid, testing::history_of(200));  // four pages to read
  b.league.set_override(
      [&](const testing::LoggedRequest& r) -> std::optional<ScriptedLeague::Answer> {
        // Quit comes while the first page is read.
        if (r.path.ends_with("/matches")) b.app.runtime.stop(std::chrono::milliseconds(0));
        return std::nullopt;
      });
  ASSERT_TRUE(refresh_career(b.app.app, b.league.source(), b.store, kPuuid));
  b.app.runtime.wait_idle();
  EXPECT_EQ(b.league.history_ranges().size(), 1u);
  auto progress = b.store->sync_progress(kPuuid);
  ASSERT_TRUE(progress);
  EXPECT_FALSE(progress->fully_synced);
  EXPECT_EQ(b.app.shell.events_named("career://updated").size(), 1u);  // the task still ended well
}

TEST(CareerStop, AwardFillingStartsNoGameOnceStopped) {
  StopBench b;
  {
    auto claim = b.store->claim_awards({1000, 1001});
    ASSERT_TRUE(claim);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(fill_awards(b.league.getter(), *b.store, *claim, stop.get_token()));
  }
  EXPECT_TRUE(b.league.log().empty());
  // The claim let the games go: they can be claimed again.
  auto again = b.store->claim_awards({1000, 1001});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->ids().size(), 2u);
}

}  // namespace
}  // namespace vorn::lcu::api
