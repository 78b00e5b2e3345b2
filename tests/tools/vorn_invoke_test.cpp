// Runs the built vorn-invoke program the way shell scripts do.
#include <gtest/gtest.h>

#include <regex>

#include "support/files.h"
#include "support/invoke.h"
#include "support/test_app.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

using Outcome = testing::InvokeOutcome;

class VornInvokeTest : public ::testing::Test {
 protected:
  Outcome invoke(const std::vector<std::string>& words) { return testing::run_vorn_invoke(words); }
  Outcome in_data(std::vector<std::string> words) {
    words.insert(words.begin(), {"--data-dir", data.string()});
    return invoke(words);
  }

  testing::TempDir dir;
  fs::path data = dir.path() / "data";
};

TEST_F(VornInvokeTest, AnswersAppInfo) {
  auto r = in_data({"get_app_info"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "{\"name\":\"沃恩助手\",\"version\":\"0.1.0\"}\n");
}

TEST_F(VornInvokeTest, ReportsErrorsWithExitCodeOne) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string want_out;
  };
  const std::string usage =
      "usage: vorn-invoke --data-dir DIR [--cache-dir DIR] COMMAND [ARGS-JSON]\n";
  const Case cases[] = {
      {"unknown command",
       {"--data-dir", data.string(), "no_such_command"},
       "unknown command: no_such_command\n"},
      {"malformed arguments",
       {"--data-dir", data.string(), "get_app_info", "{oops"},
       "ARGS-JSON is not valid JSON\n"},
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

TEST_F(VornInvokeTest, SavedSettingsHaveTheDocumentedFormAndReadBack) {
  ASSERT_EQ(
      in_data({"set_general_settings", R"({"cfg":{"minimizeToTray":false,"logLevel":"debug"}})"})
          .out,
      "null\n");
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
  EXPECT_EQ(testing::file_mode(data / "config.json"), 0600u);
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  const std::regex protected_password(R"("lobbyPassword": "vorn-protected:file:[A-Za-z0-9+/=]+")");
  EXPECT_TRUE(std::regex_search(text, protected_password));
  text = std::regex_replace(text, protected_password, R"("lobbyPassword": "P")");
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
  EXPECT_EQ(read_aux.out, aux + "\n");
  EXPECT_EQ(in_data({"get_general_settings"}).out,
            "{\"minimizeToTray\":false,\"logLevel\":\"debug\"}\n");
  // The log of those runs holds no setting value.
  auto log = testing::read_text(data / "logs" / "quor.log");
  EXPECT_NE(log.find("VORN starting v0.1.0"), std::string::npos);
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
  EXPECT_EQ(log.find("练习房"), std::string::npos);
}

}  // namespace
}  // namespace vorn
