// get_mode_loadout, apply_mode_runes and apply_rift_item_set through the
// command table, against this test's fake League client (champion select
// through the runtime loop) and the fake web server as the statistics site.
#include <gtest/gtest.h>

#include <future>

#include "app/command_table.h"
#include "fake_client_fixture.h"
#include "lcu/loadouts/mode_loadout.h"
#include "lcu/runtime.h"
#include "support/env_guard.h"
#include "support/fake_web.h"

namespace vorn::lcu::loadouts {
namespace {

// Ends in a slash: the tests append the lane and "/map/11", for example "MIDDLE/map/11".
constexpr const char* kRecsPath = "/lol-perks/v1/recommended-pages/champion/103/position/";

// Builds one recommendation with consecutive perk ids from first_perk, the first one in the
// keystone slot: rec("a", 9) has 8001 to 8009. Nine perks make a complete entry, so tests pass 8
// to get one that is dropped. The secondary style is 8200 throughout.
std::string rec(std::string_view id, int perks, int primary = 8100, int first_perk = 8001) {
  std::string p;
  for (int i = 0; i < perks; ++i)
    p += std::string(i ? "," : "") + R"({"id":)" + std::to_string(first_perk + i) +
         R"(,"name":"P","slotType":")" + (i ? "x" : "kKeyStone") + "\"}";
  return R"({"recommendationId":")" + std::string(id) + R"(","position":"MIDDLE",)" +
         R"("primaryPerkStyleId":)" + std::to_string(primary) +
         R"(,"secondaryPerkStyleId":8200,"perks":[)" + p + "]}";
}
// The entries differ only in their id, r0 to r(n-1). That is enough to check how many are shown
// and in what order, but not which one was written; the index test below builds distinct entries
// for that.
std::string recs(int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + rec("r" + std::to_string(i), 9);
  return out + "]";
}
// The ids rec() produces with its default first perk and nine perks; change both together.
constexpr const char* kPerkIds = "[8001,8002,8003,8004,8005,8006,8007,8008,8009]";

// Item ids are read from the image file names. The page has one starter and two core items and
// nothing for boots or situational, so those lists come back empty and a set made from it has two
// blocks.
const std::string kPage =
    "<table><caption>Items Table</caption><img src=\"/i/1055.png\"></table>"
    "<table><caption>Builds Table</caption><img src=\"/i/6672.png\"><img src=\"/i/3031.png\">"
    "</table>";

class LoadoutCommands : public FakeClientTest {
 protected:
  LoadoutCommands() {
    t.clock.set_wall_ms(1'765'000'000'000);
    // The commands and the test share this one runtime object, so the snapshot that champ_select()
    // has the loop fill is the one get_mode_loadout reads.
    t.states.manage(runtime);
    web.set_route("GET /lol/champions/ahri/build", {{"status", 200}, {"body", kPage}});
    // Only champion 103 has positions, with MIDDLE first. That is the lane used when neither the
    // request nor the session names one.
    fake.set_raw_route("GET", "/lol-perks/v1/recommended-champion-positions", 200,
                       R"({"103":{"recommendedPositions":["MIDDLE","TOP"]}})");
    fake.set_raw_route("GET", std::string(kRecsPath) + "MIDDLE/map/11", 200, recs(5));
    fake.set_raw_route("GET", "/lol-perks/v1/pages", 200, "[]");
    // The id in this answer is what the writer must send to currentpage, hence the "51" expected
    // after a page is created.
    fake.set_raw_route("POST", "/lol-perks/v1/pages", 200, R"({"id":51})");
    fake.set_raw_route("PUT", "/lol-perks/v1/currentpage", 204, "");
    fake.set_raw_route("GET", "/lol-item-sets/v1/item-sets/98123456/sets", 200,
                       R"({"itemSets":[]})");
    fake.set_raw_route("PUT", "/lol-item-sets/v1/item-sets/98123456/sets", 201, "");
  }

  // Runs a command as the app would and blocks until its reply is there. The table is a
  // function-local static, whose initialization is thread-safe, so the concurrent test can call
  // this from two threads.
  host::Reply call(const std::string& cmd, nlohmann::json args) {
    static const auto table = app::build_command_table();
    return testing::invoke_async(t, table, cmd, std::move(args)).get();
  }

  // Champion select on `session` through one round of the runtime loop.
  void champ_select(const nlohmann::json& session) {
    fake.set_route("GET", "/lol-gameflow/v1/gameflow-phase", 200, "ChampSelect");
    fake.set_route("GET", "/lol-champ-select/v1/session", 200, session);
    // The loop gets a callback that does nothing, because the tests look at the stored snapshot
    // and not at what the loop publishes.
    runtime::RuntimeLoop loop([](auto) {});
    loop.round(t.app);
    // A failed ASSERT in a helper leaves only the helper, and the calling test goes on. It also
    // needs the helper to return void.
    ASSERT_TRUE(runtime->snapshot() && runtime->snapshot()->champ_select);
    // Drops the loop's own requests, so that request_lines() afterwards shows only what the
    // command sent.
    fake.clear_requests();
  }

  // A refused command becomes an object with an "error" member. A lookup such as got["mode"] then
  // gives null and a readable mismatch instead of reading a reply that is not there.
  nlohmann::json loadout(nlohmann::json args) {
    auto r = call("get_mode_loadout", std::move(args));
    if (!r) return {{"error", r.error()}};
    return nlohmann::json::parse(*r);
  }

  std::shared_ptr<runtime::LcuRuntime> runtime = std::make_shared<runtime::LcuRuntime>();
  // Declared before `site`, whose initializer asks this server for its address; members are
  // initialized in declaration order.
  testing::FakeWeb web;
  testing::EnvGuard allow_http{"VORN_WEB_ALLOW_HTTP", "1"};
  testing::EnvGuard site{"VORN_STATS_SITE_URL", web.base_url().c_str()};
  testing::EnvGuard mirror{"VORN_GAME_DATA_URL", "https://mirror.test"};
};

// Two decoys come before the right entry: one has the cell id as text, which must not match the
// number 2, and one sits in another cell. Both have champion 266, so a wrong match shows. In the
// matching entry assignedPosition is empty, so selectedPosition gives the lane, trimmed, and "top"
// in position is not reached.
const nlohmann::json kSession = {{"localPlayerCellId", 2},
                                 {"myTeam",
                                  {{{"cellId", "2"}, {"championId", 266}},
                                   {{"cellId", 1}, {"championId", 266}},
                                   {{"cellId", 2},
                                    {"championId", 103},
                                    {"assignedPosition", ""},
                                    {"selectedPosition", " bottom "},
                                    {"position", "top"}}}}};

TEST_F(LoadoutCommands, ChampionSelectDecidesChampionAndLane) {
  connect();
  champ_select(kSession);
  fake.set_raw_route("GET", std::string(kRecsPath) + "BOTTOM/map/11", 200, recs(5));
  // The mode is trimmed and lower-cased, and no champion is named, so the session has to supply
  // 103. Its lane BOTTOM also wins over MIDDLE, the first recommended position.
  auto got = loadout({{"mode", " Rift "}, {"championKey", "ahri"}});
  EXPECT_EQ(got["mode"], "rift");
  EXPECT_EQ(got["phase"], "ChampSelect");
  EXPECT_EQ(got["championId"], 103);
  EXPECT_EQ(got["detected"], true);
  EXPECT_EQ(got["position"], "BOTTOM");
  EXPECT_EQ(got["recommendedPositions"], nlohmann::json::parse(R"(["MIDDLE","TOP"])"));
  // The client answers five recommendations, r0 to r4, and the reply keeps the first three.
  ASSERT_EQ(got["runeRecommendations"].size(), 3u);
  EXPECT_EQ(got["runeRecommendations"][2]["recommendationId"], "r2");
  EXPECT_TRUE(got["runeError"].is_null());
  EXPECT_EQ(got["itemBuild"].dump(),
            R"({"boots":[],"core":[6672,3031],"quality":"current","situational":[],"stale":false,)"
            R"("starter":[1055],"updatedAt":1765000000000})");
  EXPECT_TRUE(got["itemError"].is_null());
  // Phase and champion select come from the stored snapshot, so the client sees no request for
  // either.
  EXPECT_EQ(request_lines(),
            (std::vector<std::string>{"GET /lol-perks/v1/recommended-champion-positions",
                                      std::string("GET ") + kRecsPath + "BOTTOM/map/11"}));

  // The page's champion wins but is not "detected"; the session lane still decides.
  auto named = loadout({{"mode", "classic"}, {"championId", 103}});
  EXPECT_EQ(named["detected"], false);
  EXPECT_EQ(named["position"], "BOTTOM");
  EXPECT_TRUE(named["itemBuild"].is_null());
  EXPECT_TRUE(named["itemError"].is_null());
  // The one request is from the rift call above; the web server's log is not cleared in between.
  EXPECT_EQ(web.requests().size(), 1u) << "classic fetches no build";

  // A champion id below 1 counts as absent.
  EXPECT_EQ(loadout({{"mode", "classic"}, {"championId", 0}})["championId"], 103);
}

TEST_F(LoadoutCommands, SessionReadingEdgeCases) {
  struct Case {
    const char* name;
    nlohmann::json session;
    std::optional<std::int64_t> champion;
    std::optional<std::string> lane;
  };
  // Parsing from text fixes the kind of each number: 5.0 is a floating-point value and
  // 9223372036854775808 an unsigned integer, and the cases below depend on that.
  auto parse = [](const char* text) { return nlohmann::json::parse(text); };
  // Champion and lane are read independently, so an entry can give one without the other: the
  // champion 5.0 is no integer and is left out, while " utility " still gives a lane. A local cell
  // that is missing or does not fit a signed 64-bit integer counts as -1 and can match an entry
  // whose cellId is -1. Lanes are only trimmed here; turning "jungle" into "JUNGLE" happens later.
  const Case cases[] = {
      {"empty myTeam", parse(R"({"localPlayerCellId":0,"myTeam":[]})"), {}, {}},
      {"myTeam an object", parse(R"({"localPlayerCellId":0,"myTeam":{"cellId":0}})"), {}, {}},
      {"cell ids as texts",
       parse(R"({"localPlayerCellId":"0","myTeam":[{"cellId":"0","championId":5}]})"),
       {},
       {}},
      {"matching entry with champion 0 ends the walk",
       parse(
           R"({"localPlayerCellId":0,"myTeam":[{"cellId":0,"championId":0},{"cellId":0,"championId":7}]})"),
       {},
       {}},
      {"no local cell: -1",
       parse(R"({"myTeam":[{"cellId":-1,"championId":9,"position":" jungle "}]})"), 9, "jungle"},
      {"local cell 2^63: -1",
       parse(
           R"({"localPlayerCellId":9223372036854775808,"myTeam":[{"cellId":-1,"championId":4}]})"),
       4,
       {}},
      {"a fraction champion",
       parse(
           R"({"localPlayerCellId":1,"myTeam":[{"cellId":1,"championId":5.0,"assignedPosition":" utility "}]})"),
       {},
       "utility"},
  };
  for (const auto& c : cases) {
    auto pick = session_pick(c.session);
    EXPECT_EQ(pick.champion_id, c.champion) << c.name;
    EXPECT_EQ(pick.lane, c.lane) << c.name;
  }
}

TEST_F(LoadoutCommands, ShortRepliesAndRefusals) {
  EXPECT_EQ(call("get_mode_loadout", {{"mode", "rift"}, {"championId", 103}}),
            host::reply_error("[disconnected] LCU is not connected"));
  // Still not connected, yet the answer is about the mode: the mode is checked before the
  // connection.
  EXPECT_EQ(call("get_mode_loadout", {{"mode", "aram"}}), host::reply_error("不支持的配置模式"));
  connect();
  // With no champion named and none in a session, the reply is a success with empty lists, and the
  // client is not asked for anything. The lane is still normalized, "jug" to "JUNGLE". The reply
  // is compared as text, so the order of its members counts.
  EXPECT_EQ(call("get_mode_loadout", {{"mode", "rift"}, {"position", "jug"}}),
            host::Reply(R"({"mode":"rift","phase":"None","championId":0,"detected":false,)"
                        R"("position":"JUNGLE","recommendedPositions":[],"runeRecommendations":[],)"
                        R"("runeError":null,"itemBuild":null,"itemError":null})"));
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(LoadoutCommands, RuneAndItemFailuresAreReportedBesideTheRest) {
  connect();
  // The number among the positions is skipped and "mid" is normalized, which leaves TOP and
  // MIDDLE. The request's blank position counts as absent, so the first of these becomes the lane.
  fake.set_raw_route("GET", "/lol-perks/v1/recommended-champion-positions", 200,
                     R"({"103":{"recommendedPositions":["TOP",5,"mid"]}})");
  fake.set_raw_route("GET", std::string(kRecsPath) + "TOP/map/11", 500, "");
  auto got = loadout({{"mode", "rift"}, {"championId", 103}, {"position", "   "}});
  EXPECT_EQ(got["position"], "TOP");
  EXPECT_EQ(got["recommendedPositions"], nlohmann::json::parse(R"(["TOP","MIDDLE"])"));
  // The failed rune request costs only the runes: the command still succeeds, with an empty list
  // and the error beside it. The items fail on their own account, because no championKey was
  // passed, and the built-in build is returned along with that error.
  EXPECT_EQ(got["runeError"], "[http_status] LCU HTTP 500");
  EXPECT_EQ(got["runeRecommendations"], nlohmann::json::array());
  EXPECT_EQ(got["itemError"], "英雄英文标识不可用");
  EXPECT_EQ(got["itemBuild"]["quality"], "fallback");
  EXPECT_EQ(got["itemBuild"]["starter"], nlohmann::json::parse("[1055,2003]"));

  // A failed positions request is not reported at all: the list is empty and the lane falls back
  // to MIDDLE. The only recommendation has 8 perks and is dropped, which leaves none and gives the
  // error below.
  fake.set_raw_route("GET", "/lol-perks/v1/recommended-champion-positions", 500, "");
  fake.set_raw_route("GET", std::string(kRecsPath) + "MIDDLE/map/11", 200, "[" + rec("a", 8) + "]");
  got = loadout({{"mode", "rift"}, {"championId", 103}, {"championKey", "ahri"}});
  EXPECT_EQ(got["position"], "MIDDLE");
  EXPECT_EQ(got["recommendedPositions"], nlohmann::json::array());
  EXPECT_EQ(got["runeError"], "客户端没有返回这个英雄的位置符文");

  // An entry that cannot be decoded fails the whole answer, unlike a short entry, which decodes
  // and is then dropped. Only the front of the error is compared, since the rest is the parser's
  // detail.
  fake.set_raw_route("GET", std::string(kRecsPath) + "MIDDLE/map/11", 200,
                     R"([{"perks":[{"id":1,"name":null}]}])");
  got = loadout({{"mode", "classic"}, {"championId", 103}});
  EXPECT_TRUE(got["runeError"].get<std::string>().starts_with("[invalid_response] "))
      << got["runeError"];
}

TEST_F(LoadoutCommands, ApplyModeRunesWritesTheChosenRecommendation) {
  // The spaces around the name must be gone from label and page name, and "mid" must lead to the
  // MIDDLE route. Index 5 lies past the list, so the first entry is written.
  nlohmann::json args = {{"mode", "rift"},
                         {"championId", 103},
                         {"championName", " 阿狸 "},
                         {"position", "mid"},
                         {"recommendationIndex", 5}};
  struct Refusal {
    const char* name;
    nlohmann::json change;
    std::string want;
  };
  const Refusal refusals[] = {
      {"mode", {{"mode", "aram"}}, "不支持的配置模式"},
      {"no champion", {{"championId", 0}}, "请先选择英雄"},
      {"blank name", {{"championName", " \x01\t"}}, "英雄名称无效"},
  };
  connect();
  // Each refusal changes one member of otherwise valid arguments, so no other check can cause it.
  // The client is connected, and the empty log after the loop shows that these checks come before
  // the first request.
  for (const auto& r : refusals) {
    auto a = args;
    a.update(r.change);
    EXPECT_EQ(call("apply_mode_runes", a), host::reply_error(r.want)) << r.name;
  }
  EXPECT_TRUE(fake.requests().empty());

  EXPECT_EQ(call("apply_mode_runes", args),
            host::Reply(R"({"applied":true,"label":"VORN · 峡谷 · 阿狸"})"));
  auto sent = writes();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].path, "/lol-perks/v1/pages");
  EXPECT_EQ(sent[0].body, std::string(R"({"current":true,"name":"VORN · 峡谷 · 阿狸",)") +
                              R"("primaryStyleId":8100,"selectedPerkIds":)" + kPerkIds +
                              R"(,"subStyleId":8200})");
  // The body is the bare page number, not an object.
  EXPECT_EQ(sent[1].body, "51");

  // All nine perks are present but the primary style is 0. This has its own refusal, distinct from
  // the one for an empty list below, and it must come before the existing pages are read.
  fake.set_raw_route("GET", std::string(kRecsPath) + "MIDDLE/map/11", 200,
                     "[" + rec("a", 9, 0) + "]");
  fake.clear_requests();
  EXPECT_EQ(call("apply_mode_runes", args), host::reply_error("推荐符文数据不完整"));
  EXPECT_EQ(fake.count("GET", "/lol-perks/v1/pages"), 0u);
  fake.set_raw_route("GET", std::string(kRecsPath) + "MIDDLE/map/11", 200, "[]");
  EXPECT_EQ(call("apply_mode_runes", args), host::reply_error("客户端没有可应用的推荐符文"));
}

// Recommendations that differ in styles and perks: the index picks the entry
// at that place of the list get_mode_loadout showed (the complete ones among
// the first three of the client's answer), and an index past that list the
// first entry.
TEST_F(LoadoutCommands, ApplyModeRunesWritesTheEntryTheIndexNames) {
  // Entry "a" has primary style 8000 and perks 8001..8009, "b" 8100 and
  // 8101..8109, and so on; "short" has 8 perks and is never shown.
  auto entry = [](char id) {
    // The letter gives the offset: 'a' is 0 and 'c' is 2, so 'c' gets style 8200 and perks 8201 to
    // 8209. No two letters share a perk id, so the body alone tells which entry was written.
    const int n = id - 'a';
    return rec(std::string(1, id), 9, 8000 + 100 * n, 8001 + 100 * n);
  };
  // Style 8900 and perks from 8901 lie clear of the entries 'a' to 'e', so this one could not pass
  // for another if it were written.
  const std::string short_one = rec("short", 8, 8900, 8901);
  auto answer = [](std::vector<std::string> entries) {
    std::string out = "[";
    for (std::size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
    return out + "]";
  };
  struct Case {
    const char* name;
    std::string answer;
    std::uint64_t index;
    char want;  // the entry written
  };
  // The index counts in the shown list, not in the client's answer. With the answer short, b, c
  // the shown list is b, c: index 1 gives c, the third of the answer, and index 2 is past the end
  // and gives b.
  const Case cases[] = {
      {"index 1: the second", answer({entry('a'), entry('b'), entry('c')}), 1, 'b'},
      {"index 2: the third", answer({entry('a'), entry('b'), entry('c')}), 2, 'c'},
      {"index 3 past three: the first", answer({entry('a'), entry('b'), entry('c')}), 3, 'a'},
      {"index 3 of five: only three are shown, so the first",
       answer({entry('a'), entry('b'), entry('c'), entry('d'), entry('e')}), 3, 'a'},
      {"short first entry dropped: index 0 is the next",
       answer({short_one, entry('b'), entry('c')}), 0, 'b'},
      {"short first entry dropped: index 1 is the third of the answer",
       answer({short_one, entry('b'), entry('c')}), 1, 'c'},
      {"short first entry dropped: index 2 is past the two shown",
       answer({short_one, entry('b'), entry('c')}), 2, 'b'},
      {"short middle entry dropped", answer({entry('a'), short_one, entry('c')}), 1, 'c'},
  };
  connect();
  for (const auto& c : cases) {
    fake.set_raw_route("GET", std::string(kRecsPath) + "MIDDLE/map/11", 200, c.answer);
    // Classic mode is used for the listing because it fetches no item build. The lane is the same
    // as in the rift write below, so both read the route set above.
    const auto shown = loadout(
        {{"mode", "classic"}, {"championId", 103}, {"position", "mid"}})["runeRecommendations"];
    ASSERT_TRUE(shown.is_array()) << c.name;
    // Repeats the rule expected of the writer: the entry at the index, or the first one past the
    // end. shown[0] needs a list that is not empty, and each case leaves at least two entries.
    const auto& pick = c.index < shown.size() ? shown[c.index] : shown[0];
    EXPECT_EQ(pick["recommendationId"], std::string(1, c.want)) << c.name;

    fake.clear_requests();
    EXPECT_EQ(call("apply_mode_runes", {{"mode", "rift"},
                                        {"championId", 103},
                                        {"championName", "阿狸"},
                                        {"position", "mid"},
                                        {"recommendationIndex", c.index}}),
              host::Reply(R"({"applied":true,"label":"VORN · 峡谷 · 阿狸"})"))
        << c.name;
    const auto sent = writes();
    ASSERT_EQ(sent.size(), 2u) << c.name;
    // The expected styles and perks are worked out from the wanted letter, independently of the
    // reply: 'b' gives n = 1, style 8100 and perks 8101 to 8109.
    const int n = c.want - 'a';
    std::string perks = "[";
    for (int i = 0; i < 9; ++i) perks += (i ? "," : "") + std::to_string(8001 + 100 * n + i);
    perks += "]";
    EXPECT_EQ(sent[0].body, R"({"current":true,"name":"VORN · 峡谷 · 阿狸","primaryStyleId":)" +
                                std::to_string(8000 + 100 * n) + R"(,"selectedPerkIds":)" + perks +
                                R"(,"subStyleId":8200})")
        << c.name;
  }
}

// The classic mode writes its own page: found by the classic prefix, named
// "VORN · 经典 · " and the champion, beside a rift page it leaves alone.
TEST_F(LoadoutCommands, ApplyModeRunesInClassicModeWritesTheClassicPage) {
  connect();
  // The classic page carries another champion's name. It is found by prefix alone, so it is reused
  // and renamed, while the rift page is passed over although its champion matches.
  fake.set_raw_route(
      "GET", "/lol-perks/v1/pages", 200,
      R"([{"id":51,"name":"VORN · 峡谷 · 阿狸"},{"id":52,"name":"VORN · 经典 · 盖伦"}])");
  fake.set_raw_route("PUT", "/lol-perks/v1/pages/52", 200, "{}");
  EXPECT_EQ(call("apply_mode_runes", {{"mode", "classic"},
                                      {"championId", 103},
                                      {"championName", "阿狸"},
                                      {"position", "mid"},
                                      {"recommendationIndex", 0}}),
            host::Reply(R"({"applied":true,"label":"VORN · 经典 · 阿狸"})"));
  const auto sent = writes();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method + " " + sent[0].path, "PUT /lol-perks/v1/pages/52");
  EXPECT_EQ(sent[0].body, std::string(R"({"current":true,"id":52,"name":"VORN · 经典 · 阿狸",)") +
                              R"("primaryStyleId":8100,"selectedPerkIds":)" + kPerkIds +
                              R"(,"subStyleId":8200})");
  EXPECT_EQ(sent[1].method + " " + sent[1].path, "PUT /lol-perks/v1/currentpage");
  EXPECT_EQ(sent[1].body, "52");

  // Without a classic page one is created under the classic name.
  fake.set_raw_route("GET", "/lol-perks/v1/pages", 200,
                     R"([{"id":51,"name":"VORN · 峡谷 · 阿狸"}])");
  fake.clear_requests();
  EXPECT_TRUE(call("apply_mode_runes", {{"mode", "classic"},
                                        {"championId", 103},
                                        {"championName", "阿狸"},
                                        {"position", "mid"},
                                        {"recommendationIndex", 0}}));
  const auto created = writes();
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0].method + " " + created[0].path, "POST /lol-perks/v1/pages");
  // "name" follows "current" directly: a new page is sent without an "id", which only the
  // replacing PUT has.
  EXPECT_TRUE(created[0].body.starts_with(R"({"current":true,"name":"VORN · 经典 · 阿狸",)"))
      << created[0].body;
  EXPECT_EQ(created[1].body, "51");  // the fixture's POST answer
}

TEST_F(LoadoutCommands, ApplyRiftItemSetWritesTheBuildOrTheBuiltInOne) {
  // Each of the 40 characters takes three bytes in UTF-8, so a cut by bytes gives a different
  // title from a cut by characters.
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "狸";
  nlohmann::json args = {
      {"championId", 103}, {"championName", forty}, {"championKey", "ahri"}, {"position", "mid"}};
  connect();
  auto a0 = args;
  a0["championId"] = 0;
  EXPECT_EQ(call("apply_rift_item_set", a0), host::reply_error("请先选择英雄"));
  a0 = args;
  a0["championName"] = "   ";
  EXPECT_EQ(call("apply_rift_item_set", a0), host::reply_error("英雄名称无效"));
  EXPECT_TRUE(fake.requests().empty());

  // The name is cut to 32 characters, which are 32 * 3 = 96 bytes here. The "VORN · " in front
  // does not count towards the 32.
  const std::string title = "VORN · " + forty.substr(0, 32 * 3);
  EXPECT_EQ(call("apply_rift_item_set", args),
            host::Reply(R"({"applied":true,"label":")" + title + R"("})"));
  auto sent = writes();
  ASSERT_EQ(sent.size(), 1u);
  auto doc = nlohmann::json::parse(sent[0].body);
  ASSERT_EQ(doc["itemSets"].size(), 1u);
  EXPECT_EQ(doc["itemSets"][0]["uid"], "quor-rift-103");
  EXPECT_EQ(doc["itemSets"][0]["title"], title);
  std::vector<std::string> blocks;
  for (auto& b : doc["itemSets"][0]["blocks"]) blocks.push_back(b["type"]);
  // The page names only starter and core items, and empty lists make no block, so two blocks
  // remain.
  EXPECT_EQ(blocks, (std::vector<std::string>{"起始装备", "核心装备"}));

  // Site down and no cache for this key: the lane's built-in build.
  web.stop();
  // The build for "ahri" was fetched above, so the key has to change for the stopped server to
  // matter. "somewhere" is no lane, and the build used is the MIDDLE one.
  args["championKey"] = "zed";
  args["position"] = "somewhere";
  fake.clear_requests();
  EXPECT_TRUE(call("apply_rift_item_set", args));
  doc = nlohmann::json::parse(writes().at(0).body);
  // The built-in build fills all four lists, so no block is left out and the core items are in the
  // third block, index 2.
  EXPECT_EQ(doc["itemSets"][0]["blocks"][2]["items"][0]["id"], "6657") << "the MIDDLE core";
  EXPECT_EQ(doc["itemSets"][0]["blocks"].size(), 4u);
}

// Two item writes at once (two champions), and two rune writes at once: the
// second reads only after the first wrote.
TEST_F(LoadoutCommands, ConcurrentAppliesRunOneAfterTheOther) {
  connect();
  // The delay keeps the first write between its read and its PUT long enough for an unguarded
  // second one to read in that gap.
  fake.set_answer("GET", "/lol-item-sets/v1/item-sets/98123456/sets",
                  {{"status", 200}, {"raw", R"({"itemSets":[]})"}, {"delayMs", 150}});
  fake.set_raw_route("GET", "/lol-perks/v1/recommended-champion-positions", 200, "{}");
  auto items = [&](int id) {
    return call(
        "apply_rift_item_set",
        {{"championId", id}, {"championName", "A"}, {"championKey", "ahri"}, {"position", "mid"}});
  };
  {
    auto a = std::async(std::launch::async, items, 103);
    auto b = std::async(std::launch::async, items, 266);
    EXPECT_TRUE(a.get());
    EXPECT_TRUE(b.get());
  }
  // Only the item-set requests are kept, as method names. The lookups of both commands may
  // interleave, so their order is not pinned.
  std::vector<std::string> sets;
  for (auto& line : request_lines())
    if (line.find("item-sets") != std::string::npos) sets.push_back(line.substr(0, 3));
  EXPECT_EQ(sets, (std::vector<std::string>{"GET", "PUT", "GET", "PUT"}));

  fake.clear_requests();
  fake.set_answer("GET", "/lol-perks/v1/pages", {{"status", 200}, {"raw", "[]"}, {"delayMs", 150}});
  auto runes = [&] {
    return call("apply_mode_runes", {{"mode", "rift"},
                                     {"championId", 103},
                                     {"championName", "A"},
                                     {"position", "mid"},
                                     {"recommendationIndex", 0}});
  };
  {
    auto a = std::async(std::launch::async, runes);
    auto b = std::async(std::launch::async, runes);
    EXPECT_TRUE(a.get());
    EXPECT_TRUE(b.get());
  }
  // Requests for recommended positions and recommended pages are filtered out; only the page
  // requests have to run in sequence. "/lol-perks/v1/pages" does not contain "recommended", so it
  // stays.
  std::vector<std::string> pages;
  for (auto& line : request_lines())
    if (line.find("recommended") == std::string::npos) pages.push_back(line);
  // Both commands create a page because the fake keeps answering "[]" whatever was posted. What
  // counts is that the second GET comes after the first currentpage PUT.
  EXPECT_EQ(pages, (std::vector<std::string>{"GET /lol-perks/v1/pages", "POST /lol-perks/v1/pages",
                                             "PUT /lol-perks/v1/currentpage",
                                             "GET /lol-perks/v1/pages", "POST /lol-perks/v1/pages",
                                             "PUT /lol-perks/v1/currentpage"}));
}

}  // namespace
}  // namespace vorn::lcu::loadouts
