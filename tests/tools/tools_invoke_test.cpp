// The client tools and the practice lobby through the built vorn-invoke, on
// this test's fake League client.
#include <gtest/gtest.h>

#include <cstdlib>

#include "lcu/config.h"
#include "support/fake_lcu.h"
#include "support/files.h"
#include "support/invoke.h"
#include "support/test_app.h"

namespace vorn {
namespace {

TEST(ToolsInvoke, LobbyAndAvailabilityReachTheFakeClient) {
  testing::TrustTestRoot trust;
  testing::TempDir dir;
  const auto data = dir.path() / "data";
  const std::string password = "pw-Invoke-77";
  {
    ::setenv("VORN_SECRET_BACKEND", "file", 1);
    // The lobby command takes no arguments, so the name and password can reach the tool only
    // through this folder. The block ends before the first run, which then loads what was saved.
    auto config = lcu::config::ConfigState::load(data);
    // Starts from the loaded settings and changes two fields, so the others are saved with the
    // values they had.
    auto aux = config->aux_config();
    aux.lobby_name = "练习 房间";
    aux.lobby_password = password;
    ASSERT_TRUE(config->update_aux_config(aux));
  }
  testing::FakeLcu fake;
  // The keys are out of order on purpose: the tool prints the answer with sorted keys at both
  // levels, a before b and c before d.
  fake.set_raw_route("POST", "/lol-lobby/v2/lobby", 200, R"({"b":1,"a":{"d":2,"c":3}})");
  fake.set_raw_route("PUT", "/lol-chat/v1/me", 204, "");
  // Fake clients of tests running beside this one are in the process table
  // too: every call names this test's fake.
  const std::string pid = std::to_string(fake.pid());
  auto invoke = [&](std::vector<std::string> words) {
    words.insert(words.begin(), {"--data-dir", data.string(), "--lcu-pid", pid});
    return testing::run_vorn_invoke(words);
  };

  auto lobby = invoke({"tool_create_practice_lobby"});
  ASSERT_EQ(lobby.exit_code, 0) << lobby.out;
  EXPECT_EQ(lobby.out, "{\"a\":{\"c\":3,\"d\":2},\"b\":1}\n");
  // The run also sends reads to the client, so the POST is picked out by method and not by
  // position.
  std::vector<testing::RecordedRequest> posts;
  for (auto& r : fake.requests()) {
    if (r.method == "POST") posts.push_back(r);
  }
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].path, "/lol-lobby/v2/lobby");
  // Compared as text, so the key order counts too. The name goes out as plain UTF-8 and the
  // password in clear, as the client needs it.
  EXPECT_EQ(
      posts[0].body,
      R"({"customGameLobby":{"configuration":{"gameMode":"PRACTICETOOL","gameMutator":"",)"
      R"("gameServerRegion":"","mapId":11,"mutators":{"id":1},"spectatorPolicy":"AllAllowed",)"
      R"("teamSize":5},"lobbyName":"练习 房间","lobbyPassword":"pw-Invoke-77"},"isCustom":true})");

  // The failing answer has the password as its body. The message may give the status only.
  fake.set_raw_route("POST", "/lol-lobby/v2/lobby", 500, password);
  auto failed = invoke({"tool_create_practice_lobby"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.out, "[practice_create] [http_status] LCU HTTP 500\n");

  auto away = invoke({"tool_set_availability", R"({"availability":"away"})"});
  EXPECT_EQ(away.exit_code, 0) << away.out;
  EXPECT_EQ(away.out, "null\n");
  // The PUT is the last request of the run, so back() finds it.
  EXPECT_EQ(fake.requests().back().body, R"({"availability":"away"})");

  // The value is matched with its case: Away is refused where away was accepted.
  auto refused = invoke({"tool_set_availability", R"({"availability":"Away"})"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out, "availability must be chat, away, or offline\n");

  // Searches the log files at any depth under the data folder, after both the successful and the
  // failed lobby run.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".log") continue;
    EXPECT_EQ(testing::read_text(entry.path()).find(password), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace vorn
