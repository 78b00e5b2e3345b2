// MVP/SVP filling and match details through the commands, against the fake
// League client.
#include <gtest/gtest.h>

#include "lcu/career_session.h"
#include "lcu/career_store_fixture.h"
#include "support/test_app.h"

namespace vorn::lcu::api::testing {
namespace {

using vorn::testing::FakeLcu;
using vorn::testing::TempDir;
using vorn::testing::TrustTestRoot;

std::string detail_path(std::uint64_t id) {
  return "/lol-match-history/v1/games/" + std::to_string(id);
}

std::size_t count_path(const FakeLcu& fake, const std::string& path) {
  std::size_t n = 0;
  for (const auto& r : fake.requests()) n += r.path == path;
  return n;
}

bool wait_for_requests(const FakeLcu& fake, const std::string& path, std::size_t n) {
  const auto until = std::chrono::steady_clock::now() + kBoundedWait;
  while (count_path(fake, path) < n && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return count_path(fake, path) >= n;
}

TEST(CareerAwards, PageFillsAwardsAndRetriesTheGameThatFailed) {
  TrustTestRoot trust;
  TempDir dir;
  FakeLcu fake;
  // Games 1000..1005, newest first; 1001 and 1004 are losses, 1005 a remake.
  auto games = history_of(5, 1000);
  games.push_back(history_game(1005, 1'700'000'000'000, false, 420, true));
  script_history(fake, kFakePuuid, games);
  const std::string me = kFakePuuid;
  fake.set_route(
      "GET", detail_path(1000), 200,
      detail_answer(1000, {{me, true, 12}, {"a", true, 2}, {"b", false, 6}, {"c", false, 1}}));
  fake.set_raw_route("GET", detail_path(1001), 500, R"({"errorCode":"RPC_ERROR"})");
  fake.set_route(
      "GET", detail_path(1002), 200,
      detail_answer(1002, {{me, true, 1}, {"a", true, 15}, {"b", false, 6}, {"c", false, 2}}));
  fake.set_route(
      "GET", detail_path(1003), 200,
      detail_answer(1003, {{me, false, 14}, {"a", true, 2}, {"b", false, 3}, {"c", true, 9}}));
  fake.set_route("GET", detail_path(1004), 200,
                 detail_answer(1004, {{me, false, 20}, {"a", true, 1}, {"b", false, 1}}, 420, 240));

  CareerSession s(dir.path());
  ASSERT_TRUE(s.connect());
  auto first = s.call_json("get_career_page");  // five games; the sixth, the remake, is on page 2
  for (const auto& m : first["matches"]) EXPECT_TRUE(m["award"].is_null());
  ASSERT_EQ(s.wait_events("career://updated", 1), 1u);
  EXPECT_EQ(s.shell.events_named("career://updated")[0].payload, kFakePuuid);

  auto filled = s.call_json("get_career_page");
  std::map<std::uint64_t, nlohmann::json> awards;
  for (const auto& m : filled["matches"]) awards[m["gameId"].get<std::uint64_t>()] = m["award"];
  EXPECT_EQ(awards[1000], "mvp");
  EXPECT_TRUE(awards[1001].is_null());  // its detail failed
  EXPECT_TRUE(awards[1002].is_null());  // somebody else was best
  EXPECT_EQ(awards[1003], "svp");
  EXPECT_TRUE(awards[1004].is_null());  // shorter than five minutes

  // The second page claims the failed game again, and only that one.
  ASSERT_TRUE(wait_for_requests(fake, detail_path(1001), 2));
  s.runtime.wait_idle();
  EXPECT_EQ(count_path(fake, detail_path(1000)), 1u);
  EXPECT_EQ(count_path(fake, detail_path(1005)), 0u);
  EXPECT_EQ(s.shell.events_named("career://updated").size(), 1u);  // nothing filled the second time
  auto unchecked = s.store->unchecked_award_games(kFakePuuid, {1000, 1001, 1002, 1003, 1004});
  ASSERT_TRUE(unchecked);
  EXPECT_EQ(*unchecked, std::vector<std::uint64_t>{1001});
}

TEST(CareerAwards, MatchDetailFromTheStoreOrTheClient) {
  TrustTestRoot trust;
  TempDir dir;
  FakeLcu fake;
  script_history(fake, kFakePuuid, history_of(3, 1000));
  const std::string me = kFakePuuid;
  for (std::uint64_t id : {1000, 1001, 1002})
    fake.set_route("GET", detail_path(id), 200,
                   detail_answer(id, {{me, true, 12}, {"a", true, 2}, {"b", false, 6}}));
  fake.set_route("GET", detail_path(77), 200, detail_answer(78, {{me, true, 1}}));

  CareerSession s(dir.path());
  ASSERT_TRUE(s.connect());
  s.call_json("get_career_page", {{"page", 9}});  // stores the games, shows none of them

  // Read from the client once, then served from the store with the awards set.
  auto detail = s.call_json("get_match_detail", {{"gameId", 1000}});
  EXPECT_EQ(detail["gameId"], 1000);
  EXPECT_EQ(detail["participants"].size(), 3u);
  EXPECT_EQ(s.call_json("get_match_detail", {{"gameId", 1000}}), detail);
  EXPECT_EQ(count_path(fake, detail_path(1000)), 1u);
  auto stored = s.store->query_career_page(kFakePuuid, 1, 5, "all", "all");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->matches.at(0).award, "mvp");

  // A stored copy that no longer reads back is replaced while a client is connected.
  {
    auto db = career_store::raw_connection(dir.path());
    ASSERT_TRUE(
        db.run("INSERT OR REPLACE INTO match_details(game_id,detail_json,updated_at) "
               "VALUES(1001,'{\"gameId\":',1)"));
  }
  EXPECT_EQ(s.call_json("get_match_detail", {{"gameId", 1001}})["gameId"], 1001);
  EXPECT_EQ(count_path(fake, detail_path(1001)), 1u);
  auto reread = s.store->get_match_detail(1001);
  ASSERT_TRUE(reread && *reread);

  // An answer about another game is refused and stores nothing under either id.
  auto other = s.call("get_match_detail", {{"gameId", 77}});
  ASSERT_FALSE(other);
  EXPECT_TRUE(other.error().starts_with("[invalid_response] ")) << other.error();
  EXPECT_EQ(s.store->get_match_detail(78).value(), std::nullopt);

  auto missing = s.call("get_match_detail", {{"gameId", 5}});
  EXPECT_EQ(missing.error(), "[http_status] LCU HTTP 404");

  // Without a client: the stored copy serves; an unreadable one gives the reader's text.
  {
    auto db = career_store::raw_connection(dir.path());
    ASSERT_TRUE(
        db.run("INSERT OR REPLACE INTO match_details(game_id,detail_json,updated_at) "
               "VALUES(1002,'[]',1)"));
  }
  fake.kill();
  CareerSession offline(dir.path());
  EXPECT_FALSE(offline.connect());
  EXPECT_EQ(offline.call_json("get_match_detail", {{"gameId", 1000}}), detail);
  auto unreadable = offline.call("get_match_detail", {{"gameId", 1002}});
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(), MatchDetailDto::deserialize("[]").error());
  EXPECT_EQ(offline.call("get_match_detail", {{"gameId", 6}}).error(),
            "[disconnected] LCU is not connected");
}

}  // namespace
}  // namespace vorn::lcu::api::testing
