// The history of the current summoner synced in the background against the fake
// League client, across a restart of the program.
#include <gtest/gtest.h>

#include "lcu/api/career_sync.h"
#include "lcu/career_session.h"
#include "support/test_app.h"

namespace vorn::lcu::api::testing {
namespace {

using vorn::testing::FakeLcu;
using vorn::testing::TempDir;
using vorn::testing::TrustTestRoot;

std::vector<std::string> page_queries(const std::vector<int>& begs) {
  std::vector<std::string> out;
  for (int b : begs)
    out.push_back("begIndex=" + std::to_string(b) + "&endIndex=" + std::to_string(b + 49));
  return out;
}

TEST(CareerHistorySync, ThreeHundredGamesStoredOnceAndNotFetchedAfterARestart) {
  TrustTestRoot trust;
  TempDir dir;
  FakeLcu fake;
  fake.set_route("GET", std::string("/lol-ranked/v1/ranked-stats/") + kFakePuuid, 200,
                 ranked_answer("DIAMOND"));
  script_history(fake, kFakePuuid, history_of(300));

  {
    CareerSession first(dir.path());
    ASSERT_TRUE(first.connect());
    auto page = first.call_json("get_career_page");
    EXPECT_EQ(page["profile"]["puuid"], kFakePuuid);
    EXPECT_EQ(page["rank"]["solo"]["tier"], "DIAMOND");
    EXPECT_EQ(page["total"], 50);  // the newest page, stored before the reply
    EXPECT_EQ(page["fullySynced"], false);

    EXPECT_EQ(first.call("refresh_career", {{"targetPuuid", kFakePuuid}}).value(), "null");
    ASSERT_GE(first.wait_events("career://updated", 1), 1u);
    for (const auto& e : first.shell.events_named("career://updated"))
      EXPECT_EQ(e.payload, kFakePuuid);

    auto synced = first.call_json("get_career_page", {{"pageSize", 50}, {"page", 6}});
    EXPECT_EQ(synced["total"], 300);
    EXPECT_EQ(synced["matches"].size(), 50u);
    EXPECT_EQ(synced["fullySynced"], true);
    EXPECT_EQ(synced["syncStatus"], "complete");
    EXPECT_EQ(history_queries(fake, kFakePuuid), page_queries({0, 0, 50, 100, 150, 200, 250, 300}));
  }

  fake.clear_requests();
  CareerSession second(dir.path());
  ASSERT_TRUE(second.connect());
  auto page = second.call_json("get_career_page");
  EXPECT_EQ(page["total"], 300);
  EXPECT_EQ(page["fullySynced"], true);
  EXPECT_EQ(second.call("refresh_career", {{"targetPuuid", kFakePuuid}}).value(), "null");
  ASSERT_EQ(second.wait_events("career://updated", 1), 1u);
  // Only the newest page is asked for again, to find games played since.
  EXPECT_EQ(history_queries(fake, kFakePuuid), page_queries({0}));
  EXPECT_EQ(second.call_json("get_career_page")["total"], 300);
}

// The client answers garbage or fails in the middle of the first sync: the
// pages read so far stay, the state shows the error, the page is told, and the
// next start resumes behind them. When the failed page is the empty one behind
// the whole history, the resumed sync reads the newest page and that one only.
TEST(CareerHistorySync, BadAnswerMidSyncIsResumedAfterARestart) {
  struct Case {
    std::string name;
    int games;
    int bad_page;  // begIndex of the page that fails in the first sync
    int status;
    std::string raw;
    std::string want_error_start;
    std::vector<int> want_resumed_pages;
  };
  const std::string server_error = R"({"errorCode":"RPC_ERROR"})";
  const std::vector<Case> cases = {
      {"not JSON", 180, 100, 200, "<html>busy</html>", "[invalid_response] ", {0, 100, 150}},
      {"games missing",
       180,
       100,
       200,
       R"({"games":{"gameCount":3}})",
       "match history missing",
       {0, 100, 150}},
      {"server error", 180, 100, 503, server_error, "[http_status] LCU HTTP 503", {0, 100, 150}},
      {"100 games, end page failed",
       100,
       100,
       503,
       server_error,
       "[http_status] LCU HTTP 503",
       {0, 100}},
      {"500 games, end page failed",
       500,
       500,
       503,
       server_error,
       "[http_status] LCU HTTP 503",
       {0, 500}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrustTestRoot trust;
    TempDir dir;
    FakeLcu fake;
    const auto history = history_of(static_cast<std::size_t>(c.games));
    script_history(fake, kFakePuuid, history);
    const std::string bad_page = history_path(kFakePuuid) +
                                 "?begIndex=" + std::to_string(c.bad_page) +
                                 "&endIndex=" + std::to_string(c.bad_page + 49);
    fake.set_raw_route("GET", bad_page, c.status, c.raw);
    {
      CareerSession first(dir.path());
      ASSERT_TRUE(first.connect());
      first.call_json("get_career_page");
      ASSERT_EQ(first.call("refresh_career", {{"targetPuuid", kFakePuuid}}).value(), "null");
      ASSERT_EQ(first.wait_events("career://updated", 1), 1u);
      auto page = first.call_json("get_career_page");
      EXPECT_EQ(page["total"], c.bad_page);
      EXPECT_EQ(page["syncStatus"], "error");
      EXPECT_EQ(page["fullySynced"], false);
      ASSERT_TRUE(page["syncError"].is_string());
      EXPECT_TRUE(page["syncError"].get<std::string>().starts_with(c.want_error_start))
          << page["syncError"];
    }
    script_history(fake, kFakePuuid, history);  // the good page again
    fake.clear_requests();
    CareerSession second(dir.path());
    ASSERT_TRUE(second.connect());
    ASSERT_EQ(second.call("refresh_career", {{"targetPuuid", kFakePuuid}}).value(), "null");
    ASSERT_EQ(second.wait_events("career://updated", 1), 1u);
    auto page = second.call_json("get_career_page");
    EXPECT_EQ(page["total"], c.games);
    EXPECT_EQ(page["syncStatus"], "complete");
    EXPECT_EQ(page["fullySynced"], true);
    EXPECT_EQ(history_queries(fake, kFakePuuid), page_queries(c.want_resumed_pages));
  }
}

// A client that stops answering mid-sync: the request times out (a client with
// a one-second time-out here, so the test stays short), the sync ends with the
// time-out's text and the next one completes the history.
TEST(CareerHistorySync, StalledClientMidSync) {
  TrustTestRoot trust;
  TempDir dir;
  FakeLcu fake;
  const auto history = history_of(120);
  script_history(fake, kFakePuuid, history);
  fake.set_raw_route("GET", history_path(kFakePuuid) + "?begIndex=50&endIndex=99", 200,
                     history_answer({}).dump(), 2500);
  CareerSession s(dir.path());
  CareerSummaryDto me;
  me.profile.puuid = kFakePuuid;
  ASSERT_TRUE(s.store->save_career(me, true));

  auto client = client::LcuClient::create(fake.port(), fake.token(), 1, [](auto) {});
  ASSERT_TRUE(client) << client.error();
  auto shared = std::make_shared<client::LcuClient>(std::move(*client));
  const JsonGetter get =
      [shared](const std::string& path,
               const QueryPairs& query) -> std::expected<nlohmann::json, std::string> {
    auto a = shared->get_json(path, query);
    if (!a) return std::unexpected(a.error().text());
    return std::move(*a);
  };
  auto sync = [&] {
    auto lease = s.store->begin_sync_lease(kFakePuuid);
    ASSERT_TRUE(lease && *lease);
    career_sync_task(s.app, get, me.profile, kFakePuuid, s.store, std::move(**lease));
  };

  sync();
  auto state = s.store->read_sync_state(kFakePuuid).value();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->status, "error");
  ASSERT_TRUE(state->error);
  EXPECT_TRUE(state->error->starts_with("[timeout] LCU request timed out: ")) << *state->error;
  EXPECT_EQ(s.store->sync_progress(kFakePuuid).value().match_count, 50);
  EXPECT_EQ(s.shell.events_named("career://updated").size(), 1u);

  script_history(fake, kFakePuuid, history);
  sync();
  state = s.store->read_sync_state(kFakePuuid).value();
  EXPECT_EQ(state->status, "complete");
  EXPECT_TRUE(state->fully_synced);
  EXPECT_EQ(s.store->sync_progress(kFakePuuid).value().match_count, 120);
  EXPECT_EQ(s.shell.events_named("career://updated").size(), 2u);
}

}  // namespace
}  // namespace vorn::lcu::api::testing
