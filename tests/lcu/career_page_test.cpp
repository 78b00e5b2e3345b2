// get_career_page, get_career, search_summoner, get_match_detail and
// refresh_career through the command table against the fake League client.
#include <gtest/gtest.h>

#include "lcu/career_session.h"
#include "lcu/career_store_fixture.h"
#include "support/test_app.h"

namespace vorn::lcu::api::testing {
namespace {

using vorn::testing::FakeLcu;
using vorn::testing::TempDir;
using vorn::testing::TrustTestRoot;

constexpr const char* kOther = "other-puuid-1";

// A connected session with the fake's current summoner (30 games) and a second
// player "Other#KR" (12 games) that only the client knows at first.
class CareerPage : public ::testing::Test {
 protected:
  void SetUp() override {
    script_history(fake, kFakePuuid, history_of(30, 1000));
    script_history(fake, kOther, history_of(12, 5000));
    script_summoner(fake, "Other#KR", summoner_answer(kOther, "Other", "KR"));
    ASSERT_TRUE(s.connect());
  }
  std::size_t requests_to(const std::string& path) {
    std::size_t n = 0;
    for (const auto& r : fake.requests()) n += r.path == path;
    return n;
  }

  TrustTestRoot trust;
  TempDir dir;
  FakeLcu fake;
  CareerSession s{dir.path()};
};

TEST_F(CareerPage, SettlesThePlayer) {
  // The current summoner, stored on first sight, marked current.
  auto current = s.call_json("get_career_page");
  EXPECT_EQ(current["profile"]["displayName"], "Fake Player#EUW");
  EXPECT_EQ(current["total"], 30);
  EXPECT_EQ(current["page"], 1);
  EXPECT_EQ(current["pageSize"], 5);
  EXPECT_EQ(current["matches"].size(), 5u);
  EXPECT_EQ(current["matches"][0]["gameId"], 1000);  // newest first
  EXPECT_EQ(history_queries(fake, kFakePuuid), std::vector<std::string>{"begIndex=0&endIndex=49"});

  // A name only the client knows, with Unicode blanks around it: looked up
  // trimmed, stored with its newest games, not made current.
  auto other = s.call_json("get_career_page", {{"name", "\u3000 Other#KR\u00a0"}});
  EXPECT_EQ(other["profile"]["puuid"], kOther);
  EXPECT_EQ(other["total"], 12);
  auto found = fake.requests();
  EXPECT_EQ(std::count_if(found.begin(), found.end(),
                          [](const auto& r) { return r.query == "name=Other#KR"; }),
            1);
  auto cached = s.store->find_cached_player(std::nullopt);
  ASSERT_TRUE(cached && *cached);
  EXPECT_EQ((*cached)->profile.puuid, kFakePuuid);

  // Stored now: found by name in other letter case without asking the client.
  const auto lookups = requests_to("/lol-summoner/v1/summoners");
  EXPECT_EQ(s.call_json("get_career_page", {{"name", "other#kr"}})["profile"]["puuid"], kOther);
  EXPECT_EQ(requests_to("/lol-summoner/v1/summoners"), lookups);

  // By puuid; a name beside a usable puuid is ignored; a blank puuid means the current summoner.
  EXPECT_EQ(s.call_json("get_career_page",
                        {{"targetPuuid", kOther}, {"name", "nobody"}})["profile"]["puuid"],
            kOther);
  EXPECT_EQ(s.call_json("get_career_page", {{"targetPuuid", " \t"}})["profile"]["puuid"],
            kFakePuuid);
  EXPECT_EQ(s.call("get_career_page", {{"targetPuuid", std::string(" ") + kOther}}).error(),
            "cached player not found");
  // The stored current summoner is not read again from the history.
  EXPECT_EQ(history_queries(fake, kFakePuuid).size(), 1u);
}

TEST_F(CareerPage, FiltersAndPaging) {
  // 20 games: every 4th an ARAM game, every 5th a remake, wins on even indices.
  std::vector<nlohmann::json> games;
  for (int i = 0; i < 20; ++i)
    games.push_back(history_game(100 + i, 1'800'000'000'000 - i * 60'000, i % 2 == 0,
                                 i % 4 == 3 ? 450 : 420, i % 5 == 4));
  script_history(fake, kFakePuuid, games);
  s.call_json("get_career_page");

  struct Case {
    std::string name;
    nlohmann::json args;
    std::int64_t want_total;
    std::vector<std::uint64_t> want_ids;
    std::uint32_t want_page, want_size;
  };
  const std::vector<Case> cases = {
      {"defaults", {}, 20, {100, 101, 102, 103, 104}, 1, 5},
      {"second page of 10",
       {{"page", 2}, {"pageSize", 10}},
       20,
       {110, 111, 112, 113, 114, 115, 116, 117, 118, 119},
       2,
       10},
      {"page 0 is page 1", {{"page", 0}}, 20, {100, 101, 102, 103, 104}, 1, 5},
      {"odd size becomes 5", {{"pageSize", 7}, {"page", 4}}, 20, {115, 116, 117, 118, 119}, 4, 5},
      {"beyond the end", {{"page", 9}, {"pageSize", 20}}, 20, {}, 9, 20},
      {"aram only", {{"queue", "aram"}, {"pageSize", 10}}, 5, {103, 107, 111, 115, 119}, 1, 10},
      {"wins",
       {{"result", "win"}, {"pageSize", 20}},
       8,
       {100, 102, 106, 108, 110, 112, 116, 118},
       1,
       20},
      {"remakes", {{"result", "remake"}}, 4, {104, 109, 114, 119}, 1, 5},
      {"aram losses", {{"queue", "aram"}, {"result", "loss"}}, 4, {103, 107, 111, 115}, 1, 5},
      {"unknown result does not filter",
       {{"result", "draw"}, {"queue", "all"}},
       20,
       {100, 101, 102, 103, 104},
       1,
       5},
      {"null means absent",
       {{"page", nullptr}, {"queue", nullptr}},
       20,
       {100, 101, 102, 103, 104},
       1,
       5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = s.call_json("get_career_page", c.args);
    EXPECT_EQ(page["total"], c.want_total);
    std::vector<std::uint64_t> ids;
    for (const auto& m : page["matches"]) ids.push_back(m["gameId"].get<std::uint64_t>());
    EXPECT_EQ(ids, c.want_ids);
    EXPECT_EQ(page["page"], c.want_page);
    EXPECT_EQ(page["pageSize"], c.want_size);
  }
}

TEST_F(CareerPage, ArgumentTypesAreCheckedFirst) {
  struct Case {
    nlohmann::json args;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{{"page", -1}}, "invalid args `page` for command `get_career_page`: "},
      {{{"pageSize", 2.0}}, "invalid args `pageSize` for command `get_career_page`: "},
      {{{"name", 5}, {"page", "x"}}, "invalid args `name` for command `get_career_page`: "},
      {{{"targetPuuid", true}}, "invalid args `targetPuuid` for command `get_career_page`: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    auto r = s.call("get_career_page", c.args);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(c.want)) << r.error();
  }
  EXPECT_TRUE(fake.requests().size() <= 1u);  // the status round's summoner read only
}

}  // namespace
}  // namespace vorn::lcu::api::testing
