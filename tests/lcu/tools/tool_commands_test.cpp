// The client tools and the practice lobby against the fake League client, as
// the page calls them through the command table; body bytes from its request log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "app/command_table.h"
#include "lcu/config.h"
#include "lcu/state.h"
#include "lcu/tools/client_tools.h"
#include "lcu/tools/practice_lobby.h"
#include "support/fake_lcu.h"
#include "support/test_app.h"

namespace vorn::lcu::tools {
namespace {

using testing::FakeLcu;
using testing::RecordedRequest;

// This text occurs in none of the fixed error texts, so finding it in a reply or log line means
// that the setting itself got there.
constexpr const char* kPassword = "s3cret-Lobby-Pw";

// Shared ground for the command tests: the app under test holds the same state and config objects
// as the fixture, so a test can change a setting or a fake route and then see its effect on the
// next call. The fake's request log shows what was really sent.
class ToolCommands : public ::testing::Test {
 protected:
  ToolCommands() {
    ::setenv("VORN_SECRET_BACKEND", "file", 1);
    // Waits between retries become empty calls, so a retried request costs no real time.
    lcu->set_retry_sleep([](auto) {});
    t.states.manage(lcu);
    t.states.manage(config);
    // The real client answers these writes with 204 and no body.
    fake.set_raw_route("PUT", "/lol-chat/v1/me", 204, "");
    fake.set_raw_route("POST", "/lol-challenges/v1/update-player-preferences/", 204, "");
  }

  // Runs one status round by hand, which gives the commands a client to use, then empties the log
  // so that the round's own reads are not counted. A failed ASSERT ends this helper, not the
  // calling test.
  void connect() {
    auto status = state::status_round(t.app, *lcu);
    ASSERT_TRUE(status.connected) << status.error.value_or("");
    fake.clear_requests();
  }

  // Turns the callback style of the command table into a plain return value. The future blocks
  // until the handler replies, whichever thread it replies on, which also keeps the promise
  // captured by reference alive until then.
  host::Reply call(const std::string& cmd, nlohmann::json args = nlohmann::json::object()) {
    // The table is built on the first call and shared by the later ones; the app is passed in anew
    // each time, so no test state sticks to it.
    static const auto table = app::build_command_table();
    std::promise<host::Reply> promise;
    auto future = promise.get_future();
    EXPECT_TRUE(host::invoke_handler(t.app, table,
                                     host::Call{cmd, std::move(args), "main", [&](host::Reply r) {
                                                  promise.set_value(std::move(r));
                                                }}));
    return future.get();
  }

  // Requests other than the status round's summoner reads.
  std::vector<RecordedRequest> writes() const {
    std::vector<RecordedRequest> out;
    for (auto& r : fake.requests()) {
      // This drops the reads made by the tools themselves too, such as the profile read before the
      // tokens are removed. Tests that care about those use fake.count.
      if (r.method != "GET") out.push_back(r);
    }
    return out;
  }

  // A client to this test's fake with a 1 s time-out, for the time-out cases.
  ClientFactory short_client() const {
    // Port and token are copied into the factory, and each call creates a new client. A route
    // delayed by 1500 ms therefore exceeds the 1 s limit.
    return [port = fake.port(), token = fake.token()] {
      return client::LcuClient::create(port, token, 1, [](auto) {});
    };
  }

  void set_lobby(std::string name, std::string password) {
    // Starts from the current settings so that the fields besides name and password are written
    // back unchanged.
    auto aux = config->aux_config();
    aux.lobby_name = std::move(name);
    aux.lobby_password = std::move(password);
    ASSERT_TRUE(config->update_aux_config(aux));
  }

  void expect_no_password_anywhere(const host::Reply& reply) {
    const std::string text = reply ? *reply : reply.error();
    EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
    // The capture has gathered lines since the fixture was built, so a leak from an earlier step
    // of the same test is found here too.
    for (const auto& line : log.lines()) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
  }

  // Members are built in this order and destroyed in reverse. The config at the end loads from the
  // directory owned by the test app, so it has to stay below it.
  testing::TrustTestRoot trust;
  testing::LogCapture log;
  testing::TestApp t;
  FakeLcu fake;
  std::shared_ptr<state::LcuState> lcu =
      std::make_shared<state::LcuState>(std::make_shared<testing::ChildProcessList>());
  std::shared_ptr<config::ConfigState> config = config::ConfigState::load(t.dir.path());
};

TEST_F(ToolCommands, AvailabilityIsCheckedBeforeAnyContactAndSentAsIs) {
  struct Case {
    const char* name;
    nlohmann::json args;
    std::optional<std::string> want_body;  // none: refused, nothing sent
    std::string want_error;
  };
  const std::string refused = "availability must be chat, away, or offline";
  // Words are matched exactly, with no trimming and no change of case. The last two cases fail
  // earlier, while the arguments are decoded, which is why their texts name the command and the
  // key.
  const Case cases[] = {
      {"chat", {{"availability", "chat"}}, R"({"availability":"chat"})", ""},
      {"away", {{"availability", "away"}}, R"({"availability":"away"})", ""},
      {"offline", {{"availability", "offline"}}, R"({"availability":"offline"})", ""},
      {"other case", {{"availability", "Chat"}}, std::nullopt, refused},
      {"leading blank", {{"availability", " chat"}}, std::nullopt, refused},
      {"other word", {{"availability", "mobile"}}, std::nullopt, refused},
      {"empty", {{"availability", ""}}, std::nullopt, refused},
      {"missing", nlohmann::json::object(), std::nullopt,
       "invalid args `availability` for command `tool_set_availability`: command "
       "tool_set_availability missing required key availability"},
      {"a number",
       {{"availability", 3}},
       std::nullopt,
       "invalid args `availability` for command `tool_set_availability`: invalid type: integer "
       "`3`, expected a string"},
  };
  // Refusals hold with no client connected too.
  for (const auto& c : cases) {
    // Accepted words are left out because without a client they would end in the not-connected
    // error instead. Had the connection been looked up first, the refused ones would show that
    // error too.
    if (c.want_body) continue;
    EXPECT_EQ(call("tool_set_availability", c.args), host::reply_error(c.want_error)) << c.name;
  }
  connect();
  for (const auto& c : cases) {
    // The log is emptied for each case, so the single request expected below belongs to this call.
    fake.clear_requests();
    auto r = call("tool_set_availability", c.args);
    auto sent = writes();
    if (!c.want_body) {
      EXPECT_EQ(r, host::reply_error(c.want_error)) << c.name;
      EXPECT_TRUE(sent.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(r, host::reply_null()) << c.name;
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].path, "/lol-chat/v1/me");
    EXPECT_EQ(sent[0].body, *c.want_body) << c.name;
    EXPECT_TRUE(sent[0].authorized);
  }
}

TEST_F(ToolCommands, StatusMessageCountsCharactersNotBytes) {
  std::string chinese_256;
  // Each of these characters takes three bytes in UTF-8, so 256 of them make 768 bytes. A limit on
  // bytes would refuse this text, a limit on characters accepts it.
  for (int i = 0; i < 256; ++i) chinese_256 += "中";
  struct Case {
    const char* name;
    std::string message;
    bool sent;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"256 ASCII", std::string(256, 'a'), true},
      {"257 ASCII", std::string(257, 'a'), false},
      {"256 Chinese (768 bytes)", chinese_256, true},
      {"257 Chinese", chinese_256 + "中", false},
      {"surrounding blanks kept", "  hi  ", true},
  };
  // No client is connected yet, so getting the length error shows that the length is checked
  // before the connection.
  EXPECT_EQ(call("tool_set_status_message", {{"message", std::string(257, 'a')}}),
            host::reply_error("status message is too long"));
  connect();
  for (const auto& c : cases) {
    fake.clear_requests();
    auto r = call("tool_set_status_message", {{"message", c.message}});
    auto sent = writes();
    if (!c.sent) {
      EXPECT_EQ(r, host::reply_error("status message is too long")) << c.name;
      EXPECT_TRUE(sent.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(r, host::reply_null()) << c.name;
    ASSERT_EQ(sent.size(), 1u) << c.name;
    // Comparing with a dump of the same text shows that blanks at both ends reach the client.
    EXPECT_EQ(sent[0].body, nlohmann::json({{"statusMessage", c.message}}).dump()) << c.name;
  }
  // An empty message is a real write that sends an empty string; it is neither skipped nor turned
  // into null.
  fake.clear_requests();
  call("tool_set_status_message", {{"message", ""}});
  EXPECT_EQ(writes().at(0).body, R"({"statusMessage":""})");
}

// The command first reads the chat profile, then posts an empty challenge list together with the
// banner found under lol.bannerIdSelected. The value goes back with its JSON type unchanged, so 7
// stays a number and "12" stays a string.
TEST_F(ToolCommands, ChallengeTokensSendTheSelectedBannerBack) {
  struct Case {
    const char* name;
    nlohmann::json me;
    std::string want_body;
  };
  // A missing banner, a missing lol object and an answer that is no object all give null, not an
  // error. In the object case the keys come out sorted, a before b.
  const Case cases[] = {
      {"no banner", {{"lol", {{"level", "30"}}}}, R"({"bannerAccent":null,"challengeIds":[]})"},
      {"no lol object", {{"name", "x"}}, R"({"bannerAccent":null,"challengeIds":[]})"},
      {"a number", {{"lol", {{"bannerIdSelected", 7}}}}, R"({"bannerAccent":7,"challengeIds":[]})"},
      {"a text",
       {{"lol", {{"bannerIdSelected", "12"}}}},
       R"({"bannerAccent":"12","challengeIds":[]})"},
      {"an object",
       {{"lol", {{"bannerIdSelected", {{"b", 1}, {"a", 2}}}}}},
       R"({"bannerAccent":{"a":2,"b":1},"challengeIds":[]})"},
      {"answer not an object", nlohmann::json::array({1}),
       R"({"bannerAccent":null,"challengeIds":[]})"},
  };
  connect();
  for (const auto& c : cases) {
    fake.set_route("GET", "/lol-chat/v1/me", 200, c.me);
    fake.clear_requests();
    EXPECT_EQ(call("tool_remove_challenge_tokens"), host::reply_null()) << c.name;
    auto sent = writes();
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, "/lol-challenges/v1/update-player-preferences/");
    EXPECT_EQ(sent[0].body, c.want_body) << c.name;
  }

  // A failing read sends nothing.
  fake.set_route("GET", "/lol-chat/v1/me", 500, {{"message", "no"}});
  fake.clear_requests();
  EXPECT_EQ(call("tool_remove_challenge_tokens"), host::reply_error("[http_status] LCU HTTP 500"));
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(fake.count("GET", "/lol-chat/v1/me"), 1u);
}

TEST_F(ToolCommands, PostActionsTakeAnyTwoHundredAndReportOtherStatuses) {
  struct Case {
    const char* command;
    const char* path;
  };
  const Case cases[] = {
      {"tool_reconnect", "/lol-gameflow/v1/reconnect"},
      {"tool_play_again", "/lol-lobby/v2/play-again"},
      {"tool_restart_ux", "/riotclient/kill-and-restart-ux"},
  };
  connect();
  for (const auto& c : cases) {
    // Three answers are tried per command: 204 without a body, 200 with a body that would not
    // parse, and 404.
    fake.set_raw_route("POST", c.path, 204, "");
    fake.clear_requests();
    EXPECT_EQ(call(c.command), host::reply_null()) << c.command;
    auto sent = writes();
    ASSERT_EQ(sent.size(), 1u) << c.command;
    EXPECT_EQ(sent[0].path, c.path);
    EXPECT_EQ(sent[0].body, "");

    // A body that is not JSON is never read.
    fake.set_raw_route("POST", c.path, 200, "<html>");
    EXPECT_EQ(call(c.command), host::reply_null()) << c.command;

    // The reply carries the status alone; the message in the client's answer is not passed on.
    fake.set_route("POST", c.path, 404, {{"message", "no"}});
    EXPECT_EQ(call(c.command), host::reply_error("[http_status] LCU HTTP 404")) << c.command;
  }
}

TEST_F(ToolCommands, EveryCommandWithoutAClientSaysNotConnected) {
  // The arguments are all valid, so the missing connection is the one thing left to refuse. The
  // fake is running, but no status round has been made.
  const std::pair<const char*, nlohmann::json> calls[] = {
      {"tool_set_availability", {{"availability", "away"}}},
      {"tool_set_status_message", {{"message", "hi"}}},
      {"tool_remove_challenge_tokens", nlohmann::json::object()},
      {"tool_reconnect", nlohmann::json::object()},
      {"tool_play_again", nlohmann::json::object()},
      {"tool_restart_ux", nlohmann::json::object()},
      {"tool_create_practice_lobby", nlohmann::json::object()},
  };
  for (const auto& [cmd, args] : calls) {
    EXPECT_EQ(call(cmd, args), host::reply_error("LCU not connected")) << cmd;
  }
  // The log must be empty of reads as well, so this looks at all requests and not at writes().
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(ToolCommands, WriteAnswersThatAreNotJsonAreInvalidResponses) {
  connect();
  // Unlike the post actions above, this write has its answer parsed even on success. Only the code
  // is compared, as the rest of the error is detail.
  fake.set_raw_route("PUT", "/lol-chat/v1/me", 200, "not json");
  auto r = call("tool_set_availability", {{"availability", "away"}});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("[invalid_response] ")) << r.error();
  // A body of nothing but white space counts as empty, and 201 is as good as 200, so the reply is
  // null.
  fake.set_raw_route("PUT", "/lol-chat/v1/me", 201, " \n");
  EXPECT_EQ(call("tool_set_availability", {{"availability", "away"}}), host::reply_null());
}

TEST_F(ToolCommands, ATimedOutPutIsTheTimeoutText) {
  fake.set_raw_route("PUT", "/lol-chat/v1/me", 200, "{}", 1500);
  // Called directly, not through the command table, so that the client with the short limit can be
  // passed in.
  auto r = set_availability(short_client(), "away");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("[timeout] LCU request timed out: ")) << r.error();
}

TEST_F(ToolCommands, LobbyAcceptsOnlyNoneAndLobbyPhases) {
  struct Case {
    const char* name;
    nlohmann::json phase;
    std::optional<std::string> refused;  // the error text when refused
  };
  // Strings are compared exactly, so a different case is refused and the refused phase is quoted
  // in the error. Values that are not strings count as None; the object is not searched for a
  // phase inside it.
  const Case cases[] = {
      {"None", "None", std::nullopt},
      {"Lobby", "Lobby", std::nullopt},
      {"null counts as None", nullptr, std::nullopt},
      {"a number counts as None", 3, std::nullopt},
      {"an object counts as None", {{"phase", "Lobby"}}, std::nullopt},
      {"ChampSelect", "ChampSelect", "[practice_phase] ChampSelect"},
      {"InProgress", "InProgress", "[practice_phase] InProgress"},
      {"lower-case lobby", "lobby", "[practice_phase] lobby"},
      {"NONE", "NONE", "[practice_phase] NONE"},
  };
  connect();
  fake.set_route("POST", "/lol-lobby/v2/lobby", 200, {{"partyId", "p"}});
  for (const auto& c : cases) {
    fake.set_route("GET", "/lol-gameflow/v1/gameflow-phase", 200, c.phase);
    fake.clear_requests();
    auto r = call("tool_create_practice_lobby");
    // The reply alone would not show whether a refused phase still led to a lobby request, so the
    // posts are counted as well.
    const auto posts = fake.count("POST", "/lol-lobby/v2/lobby");
    if (c.refused) {
      EXPECT_EQ(r, host::reply_error(*c.refused)) << c.name;
      EXPECT_EQ(posts, 0u) << c.name;
    } else {
      EXPECT_EQ(r, host::Reply(R"({"partyId":"p"})")) << c.name;
      EXPECT_EQ(posts, 1u) << c.name;
    }
  }
}

TEST_F(ToolCommands, LobbyBodyIsByteExact) {
  std::string name_64;
  for (int i = 0; i < 64; ++i) name_64 += "练";
  struct Case {
    const char* name;
    std::string lobby_name, password;
  };
  const Case cases[] = {
      {"defaults", "VORN Practice", ""},
      {"with password", "VORN Practice", kPassword},
      {"64 Chinese characters", name_64, "pw"},
      {"empty name", "", ""},
  };
  connect();
  for (const auto& c : cases) {
    // The settings change between calls on the same connection, and each body must show the new
    // ones, so values kept from an earlier call would be noticed.
    set_lobby(c.lobby_name, c.password);
    fake.clear_requests();
    fake.set_raw_route("POST", "/lol-lobby/v2/lobby", 200, "");
    EXPECT_EQ(call("tool_create_practice_lobby"), host::reply_null()) << c.name;
    auto sent = writes();
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0].path, "/lol-lobby/v2/lobby");
    // Keys are sorted at each level. Name and password are pasted into the expected text
    // unescaped, so a new case with a quote or backslash would need escaping here.
    EXPECT_EQ(
        sent[0].body,
        R"({"customGameLobby":{"configuration":{"gameMode":"PRACTICETOOL","gameMutator":"",)"
        R"("gameServerRegion":"","mapId":11,"mutators":{"id":1},"spectatorPolicy":"AllAllowed",)"
        R"("teamSize":5},"lobbyName":")" +
            c.lobby_name + R"(","lobbyPassword":")" + c.password + R"("},"isCustom":true})")
        << c.name;
  }
}

TEST_F(ToolCommands, LobbyReplyIsTheClientsAnswerWithSortedKeys) {
  connect();
  // Keys are sorted at each depth, including the object inside the array, while the array keeps
  // its own order: 2 stays in front.
  fake.set_raw_route("POST", "/lol-lobby/v2/lobby", 200,
                     R"({"z":1,"a":{"y":[2,{"d":0,"c":1}],"b":null}})");
  EXPECT_EQ(call("tool_create_practice_lobby"),
            host::Reply(R"({"a":{"b":null,"y":[2,{"c":1,"d":0}]},"z":1})"));
  fake.set_raw_route("POST", "/lol-lobby/v2/lobby", 200, "  \n ");
  EXPECT_EQ(call("tool_create_practice_lobby"), host::reply_null());
}

// Every way the lobby request fails: its code, and the password in no error
// text, no reply and no log line.
TEST_F(ToolCommands, LobbyFailuresCarryThePracticeCodeAndNeverThePassword) {
  struct Case {
    const char* name;
    int status;
    std::string raw;
    int delay_ms;
    std::string want_prefix;
  };
  // A failed status yields the code and number without the client's text. The answers that are not
  // JSON and the time-out carry further detail after the prefix, and that detail is where an
  // echoed password could slip through.
  const Case cases[] = {
      {"500", 500, R"({"message":"boom"})", 0, "[practice_create] [http_status] LCU HTTP 500"},
      {"409 echoing the body", 409, std::string("{\"lobbyPassword\":\"") + kPassword + "\"}", 0,
       "[practice_create] [http_status] LCU HTTP 409"},
      {"not JSON", 200, "oops", 0, "[practice_create] [invalid_response] "},
      {"not JSON, echoing the password", 200, std::string(kPassword) + " was refused", 0,
       "[practice_create] [invalid_response] "},
      {"time-out", 200, "{}", 1500, "[practice_create] [timeout] LCU request timed out: "},
  };
  // The loop passes its settings in directly; storing the same password in the config prepares the
  // command call at the end.
  set_lobby("VORN Practice", kPassword);
  for (const auto& c : cases) {
    fake.set_raw_route("POST", "/lol-lobby/v2/lobby", c.status, c.raw, c.delay_ms);
    fake.clear_requests();
    auto settings = [&] { return LobbySettings{"VORN Practice", kPassword}; };
    auto r = create_practice_lobby(short_client(), settings);
    ASSERT_FALSE(r) << c.name;
    EXPECT_TRUE(r.error().starts_with(c.want_prefix)) << c.name << ": " << r.error();
    expect_no_password_anywhere(std::unexpected(r.error()));
    // A request that timed out may still have been carried out, so repeating this POST could act
    // twice. The count is one for the time-out case too.
    EXPECT_EQ(fake.count("POST", "/lol-lobby/v2/lobby"), 1u) << c.name << " (no retry)";
  }
  // The same through the command, with the settings from config.json.
  connect();
  // This answer contains the password and is no JSON, so the parse error's detail is the risky
  // part on the command path as well.
  fake.set_raw_route("POST", "/lol-lobby/v2/lobby", 200, std::string(kPassword) + "!");
  auto r = call("tool_create_practice_lobby");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("[practice_create] [invalid_response] ")) << r.error();
  expect_no_password_anywhere(r);
}

// A password that is also a piece of the fixed texts is masked only in what
// came from outside (the client's answer, the transfer's detail): the codes
// and prefixes the page looks for stay whole.
TEST_F(ToolCommands, LobbyPasswordIsMaskedInTheOutsideTextAlone) {
  struct Case {
    const char* password;
    int status;
    std::string raw;
    int delay_ms;
    std::string want_fixed;  // the error's fixed start, unmasked
    bool detail;             // false: the error is the fixed text alone
  };
  const std::string http_500 = "[practice_create] [http_status] LCU HTTP 500";
  const std::string invalid = "[practice_create] [invalid_response] ";
  // Each password is a piece of at least one fixed prefix: masking the finished message would
  // break "[practice_create]" for "a" and "create". The 500 answers add no outside text, so there
  // the error must equal the fixed text exactly.
  const Case cases[] = {
      {"a", 500, R"({"message":"a"})", 0, http_500, false},
      {"create", 500, R"({"message":"create"})", 0, http_500, false},
      {"500", 500, R"({"message":"500"})", 0, http_500, false},
      {"LCU", 500, R"({"message":"LCU"})", 0, http_500, false},
      {"a", 200, "a was refused", 0, invalid, true},
      {"create", 200, "create was refused", 0, invalid, true},
      {"500", 200, "{500 was refused", 0, invalid, true},
      {"LCU", 200, "LCU was refused", 0, invalid, true},
      {"LCU", 200, "{}", 1500, "[practice_create] [timeout] LCU request timed out: ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.password) + " / " + c.raw);
    fake.set_raw_route("POST", "/lol-lobby/v2/lobby", c.status, c.raw, c.delay_ms);
    auto r = create_practice_lobby(short_client(), [&] {
      return LobbySettings{"VORN Practice", c.password};
    });
    ASSERT_FALSE(r);
    if (!c.detail) {
      EXPECT_EQ(r.error(), c.want_fixed);
      continue;
    }
    // ASSERT is needed here because the next line cuts off the prefix by length, which has meaning
    // only if the prefix matched.
    ASSERT_TRUE(r.error().starts_with(c.want_fixed)) << r.error();
    const std::string detail = r.error().substr(c.want_fixed.size());
    // An empty detail would pass the next check without proving anything.
    EXPECT_FALSE(detail.empty());
    // With the password "a", not one letter a may remain in the detail, whichever word it stood
    // in.
    EXPECT_EQ(detail.find(c.password), std::string::npos) << r.error();
  }
}

TEST_F(ToolCommands, LobbyPhaseReadFailuresHaveNoPracticeCode) {
  fake.set_raw_route("GET", "/lol-gameflow/v1/gameflow-phase", 200, "\"None\"", 1500);
  // The default settings are enough, because the phase is read first and its failure ends the call
  // before a lobby is requested.
  auto r = create_practice_lobby(short_client(), [] { return LobbySettings{}; });
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("[timeout] LCU request timed out: ")) << r.error();
  // Two requests are expected: this read is repeated once after a time-out, while the lobby POST
  // is sent a single time.
  EXPECT_EQ(fake.count("GET", "/lol-gameflow/v1/gameflow-phase"), 2u) << "one retry";

  connect();
  fake.set_route("GET", "/lol-gameflow/v1/gameflow-phase", 503, nullptr);
  EXPECT_EQ(call("tool_create_practice_lobby"), host::reply_error("[http_status] LCU HTTP 503"));
  // Broken JSON is an error, in contrast to valid JSON that is no string, which counts as None.
  fake.set_raw_route("GET", "/lol-gameflow/v1/gameflow-phase", 200, "{bad");
  auto bad = call("tool_create_practice_lobby");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("[invalid_response] ")) << bad.error();
  EXPECT_EQ(fake.count("POST", "/lol-lobby/v2/lobby"), 0u);
}

// The limit counts as the program's one UTF-8 decoder does: an ill-formed
// sequence is one character (the U+FFFD it is shown as), never none, so stray
// bytes cannot carry a message past the limit. The check comes before any
// connection, which is how a refusal is seen here.
TEST(ToolTexts, StatusMessageLimitCountsIllFormedBytes) {
  // 255 characters leave room for exactly one more, so the count given to the cut-off form decides
  // whether the message passes.
  std::string chinese_255;
  for (int i = 0; i < 255; ++i) chinese_255 += "中";
  struct Case {
    const char* name;
    std::string message;
    bool sent;
  };
  // E4 B8 are the first two of the three bytes of 中. Together they count as one character: 255 + 1
  // = 256 passes, and the added letter makes 257. That letter is a literal of its own because a is
  // a hex digit and would be read as part of the escape before it.
  const Case cases[] = {
      {"256 stray continuation bytes", std::string(256, '\x80'), true},
      {"257 stray continuation bytes", std::string(257, '\x80'), false},
      {"255 Chinese and a cut-off form", chinese_255 + "\xE4\xB8", true},
      {"255 Chinese, a cut-off form and a letter", chinese_255 + "\xE4\xB8" + "a", false},
  };
  for (const auto& c : cases) {
    bool connected = false;
    // The factory fails on purpose, so both outcomes are errors and reading r.error() below is
    // valid in each case. The flag records whether the length check let the call get this far.
    const ClientFactory connect = [&]() -> Result<client::LcuClient> {
      connected = true;
      return std::unexpected(std::string("no client here"));
    };
    auto r = set_status_message(connect, c.message);
    EXPECT_EQ(connected, c.sent) << c.name;
    EXPECT_EQ(r.error(), c.sent ? "no client here" : "status message is too long") << c.name;
  }
}

}  // namespace
}  // namespace vorn::lcu::tools
