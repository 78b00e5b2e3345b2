// Runs the built vorn-invoke program the way shell scripts do.
#include <gtest/gtest.h>

#include <regex>

#include "json/nesting.h"
#include "modes/aram/mayhem/mayhem_pages.h"
#include "modes/aram/mayhem/recommendations/cache_files.h"
#include "support/deep_json.h"
#include "support/fake_web.h"
#include "support/files.h"
#include "support/invoke.h"
#include "support/test_app.h"
#include "util/clock.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

using Outcome = testing::InvokeOutcome;

// GoogleTest builds a new fixture for each test, so no test sees the settings, caches or logs of
// another.
class VornInvokeTest : public ::testing::Test {
 protected:
  Outcome invoke(const std::vector<std::string>& words) { return testing::run_vorn_invoke(words); }
  // Takes the words by value because it puts the data folder in front of them.
  Outcome in_data(std::vector<std::string> words) {
    words.insert(words.begin(), {"--data-dir", data.string()});
    return invoke(words);
  }

  testing::TempDir dir;
  // Must stay below dir: members are initialised in the order of declaration, and this one reads
  // dir.path(). It is only a path; the fixture does not create the folder.
  fs::path data = dir.path() / "data";
};

TEST_F(VornInvokeTest, AnswersAppInfo) {
  auto r = in_data({"get_app_info"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "{\"name\":\"沃恩助手\",\"version\":\"0.1.0\"}\n");
}

// Each case gives the whole expected output, so extra text around a message fails as well.
TEST_F(VornInvokeTest, ReportsErrorsWithExitCodeOne) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string want_out;
  };
  const std::string usage =
      "usage: vorn-invoke --data-dir DIR [--cache-dir DIR] COMMAND [ARGS-JSON]\n";
  // The nesting case opens 128 arrays, and the 128th bracket, at column 128, is the one refused;
  // 127 levels stay below the limit. get_app_info is called without arguments elsewhere, yet
  // arguments given to it are still parsed and can fail.
  const Case cases[] = {
      {"unknown command",
       {"--data-dir", data.string(), "no_such_command"},
       "unknown command: no_such_command\n"},
      {"malformed arguments",
       {"--data-dir", data.string(), "get_app_info", "{oops"},
       "ARGS-JSON is not valid JSON\n"},
      {"arguments nested past the limit",
       {"--data-dir", data.string(), "get_app_info", testing::nested_arrays(json::kNestingLimit)},
       "ARGS-JSON is nested 128 levels deep or more at line 1 column 128\n"},
      {"no data folder", {"get_app_info"}, usage},
      {"command error",
       {"--data-dir", data.string(), "set_general_settings", "{}"},
       "invalid args `cfg` for command `set_general_settings`: command set_general_settings "
       "missing required key cfg\n"},
  };
  for (const auto& c : cases) {
    auto r = invoke(c.words);
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.out, c.want_out) << c.name;
  }
}

// A stale ranking is served at once and refreshed behind. The fake holds the
// refresh's page until the reply line has been read, so the line must come
// before the refresh ends, and the tool must still wait for it to exit.
TEST_F(VornInvokeTest, RepliesAtOnceThenExitsWhenTheWorkItStartedHasEnded) {
  using namespace modes::aram::mayhem;
  testing::FakeWeb web;
  web.set_route("GET /zh-cn/lol/modes/aram-mayhem",
                {{"body", pages::mode_page()}, {"hold_until", "released"}});
  // The ranking is planted where the tool looks for it, before the tool starts.
  const auto file = data / "mayhem-recommendations" / "ranking.json";
  fs::create_directories(file.parent_path());
  // 25 hours are 90,000,000 ms, old enough for the ranking to count as stale but still be served.
  const std::int64_t day_and_hour_ago = util::SystemClock::instance().wall_ms() - 25 * 3'600'000;
  // Holds a single champion, so it can't be mistaken for the 120 that the held page yields.
  const recommendations::MayhemRankingDto old{
      {{103, "ahri", "阿狸", 1, 1}}, {{1001, {{103, "ahri", "阿狸"}}}}, day_and_hour_ago, false};
  ASSERT_TRUE(recommendations::write_ranking(file, old));
  // The file keeps stale as false and the flag is set only in the reply, so the two expected
  // values differ in that one field.
  auto served = old;
  served.stale = true;
  const std::string reply = recommendations::ranking_reply(served) + "\n";

  // InvokeRun lets the test act while the tool is still running, which run_vorn_invoke, returning
  // a finished outcome, can't do.
  testing::InvokeRun run({"--data-dir", data.string(), "get_mayhem_champion_ranking"},
                         {"VORN_STATS_SITE_URL=" + web.base_url(), "VORN_WEB_ALLOW_HTTP=1"});
  EXPECT_EQ(run.read_line(), reply);
  // Has to be read before the release; afterwards the refresh may replace the file at any moment.
  EXPECT_EQ(recommendations::read_ranking(file).value(), old) << "the refresh is still held";
  // Must come before finish(): the tool waits for its refresh, and the refresh waits for this
  // page.
  web.release("released");
  auto r = run.finish();
  EXPECT_EQ(r.exit_code, 0);
  // The whole output is still the one line, so the refresh prints nothing of its own.
  EXPECT_EQ(r.out, reply);
  auto refreshed = recommendations::read_ranking(file);
  ASSERT_TRUE(refreshed) << refreshed.error();
  EXPECT_EQ(refreshed->champions.size(), 120u);
  EXPECT_EQ(web.count("GET", "/zh-cn/lol/modes/aram-mayhem"), 1u);
}

// Two runs save different groups of settings into the same config.json. The expected file holds
// both, so the second save must keep what the first one wrote.
TEST_F(VornInvokeTest, SavedSettingsHaveTheDocumentedFormAndReadBack) {
  ASSERT_EQ(
      in_data({"set_general_settings", R"({"cfg":{"minimizeToTray":false,"logLevel":"debug"}})"})
          .out,
      "null\n");
  // Written with the keys in the order the tool prints them, because get_aux_config is later
  // compared with this text byte for byte.
  const std::string aux =
      R"({"autoAccept":true,"autoAcceptDelay":3,"autoReconnect":false,"autoPick":true,)"
      R"("autoComplete":false,"autoPickDefault":[],"autoPickTop":[266,103],"autoPickJug":[],)"
      R"("autoPickMid":[],"autoPickBot":[],"autoPickSup":[],"autoBan":false,"autoBanDelay":25,)"
      R"("autoBanDefault":[],"autoBanTop":[],"autoBanJug":[],"autoBanMid":[],"autoBanBot":[],)"
      R"("autoBanSup":[],"autoAcceptCeilSwap":true,"autoAcceptChampTrade":false,)"
      R"("autoMayhemBenchSwap":true,"mayhemBenchSwapChampionId":517,)"
      R"("mayhemBenchSwapBackupIds":[1,2],"lobbyName":"练习房","lobbyPassword":"s3cret"})";
  ASSERT_EQ(in_data({"set_aux_config", "{\"cfg\":" + aux + "}"}).out, "null\n");

  auto text = testing::read_text(data / "config.json");
  // 0600 lets only the owner read and write the file.
  EXPECT_EQ(testing::file_mode(data / "config.json"), 0600u);
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  // The protected form can't be written down in advance. Only its prefix and its alphabet are
  // checked, then it is replaced by P so that the rest can be compared exactly.
  const std::regex protected_password(R"("lobbyPassword": "vorn-protected:file:[A-Za-z0-9+/=]+")");
  EXPECT_TRUE(std::regex_search(text, protected_password));
  text = std::regex_replace(text, protected_password, R"("lobbyPassword": "P")");
  // Fixes the layout as well: two spaces of indent, empty lists on one line, Chinese text
  // unescaped, the general settings after the others, and no newline after the last brace.
  EXPECT_EQ(text, R"({
  "autoAccept": true,
  "autoAcceptDelay": 3,
  "autoReconnect": false,
  "autoPick": true,
  "autoComplete": false,
  "autoPickDefault": [],
  "autoPickTop": [
    266,
    103
  ],
  "autoPickJug": [],
  "autoPickMid": [],
  "autoPickBot": [],
  "autoPickSup": [],
  "autoBan": false,
  "autoBanDelay": 25,
  "autoBanDefault": [],
  "autoBanTop": [],
  "autoBanJug": [],
  "autoBanMid": [],
  "autoBanBot": [],
  "autoBanSup": [],
  "autoAcceptCeilSwap": true,
  "autoAcceptChampTrade": false,
  "autoMayhemBenchSwap": true,
  "mayhemBenchSwapChampionId": 517,
  "mayhemBenchSwapBackupIds": [
    1,
    2
  ],
  "lobbyName": "练习房",
  "lobbyPassword": "P",
  "minimizeToTray": false,
  "logLevel": "debug"
})");

  auto read_aux = in_data({"get_aux_config"});
  EXPECT_EQ(read_aux.exit_code, 0);
  // aux has the password in clear, so this separate run must have turned the protected form back
  // into it.
  EXPECT_EQ(read_aux.out, aux + "\n");
  EXPECT_EQ(in_data({"get_general_settings"}).out,
            "{\"minimizeToTray\":false,\"logLevel\":\"debug\"}\n");
  // The log of those runs holds no setting value.
  auto log = testing::read_text(data / "logs" / "quor.log");
  // Finding the start line shows that the log was written and read; without it the two absences
  // below would prove nothing.
  EXPECT_NE(log.find("VORN starting v0.1.0"), std::string::npos);
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
  EXPECT_EQ(log.find("练习房"), std::string::npos);
}

}  // namespace
}  // namespace vorn
