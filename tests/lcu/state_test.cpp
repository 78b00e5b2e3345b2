#include "lcu/state.h"

#include <gtest/gtest.h>

#include <future>

#include "app/command_table.h"
#include "lcu/commands.h"
#include "support/fake_lcu.h"
#include "support/test_app.h"

namespace vorn::lcu::state {
namespace {

using platform::ProcessInfo;
using testing::FakeLcu;
using testing::FakeLcuOptions;

// The port, token and platform that a round works with come from these arguments, so a test alters
// a client by altering its command line.
ProcessInfo client_process(std::uint32_t pid, std::uint16_t port, const std::string& token,
                           const std::string& platform = "EUW1") {
  return ProcessInfo{pid,
                     "LeagueClientUx",
                     {"LeagueClientUx", "--app-port=" + std::to_string(port),
                      "--remoting-auth-token=" + token, "--rso_platform_id=" + platform},
                     1};
}

// ordered_json keeps members in the order they were written, while plain json sorts them by key.
// The text comparisons below therefore pin the member order too.
std::string status_json(const LcuStatus& s) {
  return nlohmann::ordered_json(s).dump();
}

// Sends a command through the app's own command table and waits for its reply. The callback refers
// to the local promise, which works because future.get() holds this frame until the reply is
// there; a command that never replies would hang the test.
host::Reply call(testing::TestApp& t, const std::string& cmd,
                 nlohmann::json args = nlohmann::json::object()) {
  static const auto table = app::build_command_table();
  std::promise<host::Reply> promise;
  auto future = promise.get_future();
  host::invoke_handler(t.app, table, host::Call{cmd, std::move(args), "main", [&](host::Reply r) {
                                                  promise.set_value(std::move(r));
                                                }});
  return future.get();
}

// A status state over a fake process table, with no-wait retries.
class StatusRound : public ::testing::Test {
 protected:
  StatusRound() {
    state->set_retry_sleep([](auto) {});
    // The app gets the same LcuState that round() uses, so commands run through call() see and
    // change what the rounds work on.
    t.states.manage(state);
  }
  LcuStatus round() { return status_round(t.app, *state); }

  testing::TrustTestRoot trust;
  testing::LogCapture log;
  testing::TestApp t;
  // Must stay above state: members are built in the order they are declared, and state is built
  // from table.
  std::shared_ptr<platform::FakeProcessList> table = std::make_shared<platform::FakeProcessList>();
  std::shared_ptr<LcuState> state = std::make_shared<LcuState>(table);
};

TEST_F(StatusRound, NoClient) {
  // Having no client is a normal outcome, so the status carries no error; only client() reports
  // the missing connection. The round still sends its event.
  auto s = round();
  EXPECT_EQ(
      status_json(s),
      R"({"connected":false,"pid":null,"port":null,"platform":null,"summonerName":null,"error":null})");
  EXPECT_EQ(state->client().error().text(), "[disconnected] LCU is not connected");
  EXPECT_EQ(call(t, "select_lcu_client", {{"pid", 5}}).error(), "client pid 5 not found");
  auto events = t.shell.events_named("lcu://status");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload.dump(), status_json(s));
}

TEST_F(StatusRound, ConnectsReusesAndRefreshes) {
  FakeLcu fake;
  table->set({client_process(100, fake.port(), fake.token())});
  auto s = round();
  EXPECT_EQ(status_json(s),
            R"({"connected":true,"pid":100,"port":)" + std::to_string(fake.port()) +
                R"(,"platform":"EUW1","summonerName":"Fake Player#EUW","error":null})");
  EXPECT_EQ(call(t, "get_lcu_status").value(), status_json(s));
  ASSERT_TRUE(state->connection());
  EXPECT_EQ(state->connection()->auth_token, fake.token());
  ASSERT_TRUE(state->client());

  // The reused status must keep its old age. If this round renewed it, the single millisecond
  // below would not bring it to 10 s and the second read would not happen.
  t.clock.advance(std::chrono::milliseconds(9999));
  EXPECT_EQ(round(), s);
  EXPECT_EQ(fake.count("GET", "/lol-summoner/v1/current-summoner"), 1u) << "fresh status reused";
  t.clock.advance(std::chrono::milliseconds(1));
  round();
  EXPECT_EQ(fake.count("GET", "/lol-summoner/v1/current-summoner"), 2u) << "re-read at 10 s";
  // Three rounds gave three events, so a round that reuses the status sends one as well.
  EXPECT_EQ(t.shell.events_named("lcu://status").size(), 3u);

  // The same pid with a new token (a restart) is not reused.
  table->set({client_process(100, fake.port(), "other-token")});
  // The clock has not moved since the last read, so a status reused by pid alone would show no
  // error here. The fake still expects its own token and answers the new one with 401.
  EXPECT_EQ(round().error, "[http_status] LCU HTTP 401");

  // Nothing in the log, the status or the events holds the token.
  for (const auto& e : t.shell.events())
    EXPECT_EQ(e.payload.dump().find(fake.token()), std::string::npos);
  for (const auto& line : log.lines())
    EXPECT_EQ(line.find(fake.token()), std::string::npos) << line;
}

// An empty platform flag right before the token flag: the status shows an empty
// platform, and neither the reply nor the event carries the token.
TEST_F(StatusRound, EmptyPlatformFlagNeverShowsTheToken) {
  FakeLcu fake;
  table->set({ProcessInfo{100,
                          "LeagueClientUx",
                          {"LeagueClientUx", "--app-port=" + std::to_string(fake.port()),
                           "--rso_platform_id=", "--remoting-auth-token=" + fake.token()},
                          1}});
  // If the empty flag took the next argument as its value, the token flag would end up as the
  // platform.
  auto s = round();
  EXPECT_TRUE(s.connected);
  EXPECT_EQ(s.platform, "");
  auto reply = call(t, "get_lcu_status").value();
  EXPECT_EQ(reply.find(fake.token()), std::string::npos) << reply;
  auto events = t.shell.events_named("lcu://status");
  ASSERT_FALSE(events.empty());
  for (const auto& e : events) EXPECT_EQ(e.payload.dump().find(fake.token()), std::string::npos);
}

TEST_F(StatusRound, SummonerAnswers) {
  FakeLcu fake;
  table->set({client_process(100, fake.port(), fake.token())});
  const std::string path = "/lol-summoner/v1/current-summoner";
  struct Case {
    const char* name;
    int status;
    std::optional<nlohmann::json> json;
    std::string raw;
    bool connected;
    std::string want;  // the name, or the error text (prefix)
  };
  // A gameName with a tagLine gives name#tag, even when the tag is empty. Without a tagLine, or
  // with an empty gameName, displayName is used instead. When neither route gives a name, the
  // round fails like one with a bad answer.
  const Case cases[] = {
      {"empty tag", 200, nlohmann::json{{"gameName", "Foo"}, {"tagLine", ""}}, "", true, "Foo#"},
      {"display name", 200, nlohmann::json{{"gameName", ""}, {"displayName", "Bar"}}, "", true,
       "Bar"},
      {"game name without tag", 200, nlohmann::json{{"gameName", "Foo"}, {"displayName", "Bar"}},
       "", true, "Bar"},
      {"no usable name", 200, nlohmann::json{{"gameName", 5}, {"displayName", ""}}, "", false,
       "[invalid_response] summoner name missing"},
      {"wrong type", 200, nlohmann::json::array({1, 2}), "", false,
       "[invalid_response] summoner name missing"},
      {"not found", 404, nlohmann::json::object(), "", false, "[http_status] LCU HTTP 404"},
      {"garbage", 200, std::nullopt, "<html>", false, "[invalid_response] "},
      {"empty body", 200, std::nullopt, "", false, "[invalid_response] "},
  };
  for (const auto& c : cases) {
    if (c.json) {
      fake.set_route("GET", path, c.status, *c.json);
    } else {
      fake.set_raw_route("GET", path, c.status, c.raw);
    }
    // Ages the last good status to the full 10 s; otherwise the next case would be served from it
    // and its route never asked.
    t.clock.advance(std::chrono::seconds(10));
    auto s = round();
    EXPECT_EQ(s.connected, c.connected) << c.name;
    // These three come from the process and not from the answer, so they stay filled when the
    // request fails.
    EXPECT_EQ(s.pid, 100u) << c.name;
    EXPECT_EQ(s.port, fake.port()) << c.name;
    EXPECT_EQ(s.platform, "EUW1") << c.name;
    if (c.connected) {
      EXPECT_EQ(s.summoner_name, c.want) << c.name;
      EXPECT_FALSE(s.error) << c.name;
    } else {
      EXPECT_FALSE(s.summoner_name) << c.name;
      // Only the start is compared, because the two cases without valid JSON list just the error
      // tag.
      EXPECT_TRUE(s.error && s.error->starts_with(c.want))
          << c.name << ": " << s.error.value_or("");
      // A failed round must also drop the connection that an earlier good case left behind.
      EXPECT_FALSE(state->connection()) << c.name;
    }
  }
}

TEST_F(StatusRound, SelectionFollowsTheUserAndTheConnection) {
  FakeLcu a;
  FakeLcu b(FakeLcuOptions{.token = "token-b", .platform = "NA1", .region = std::nullopt});
  // The higher pid is listed first, so picking 100 shows that the lowest pid wins and not the
  // first entry.
  table->set(
      {client_process(200, b.port(), b.token(), "NA1"), client_process(100, a.port(), a.token())});
  EXPECT_EQ(round().pid, 100u);
  EXPECT_EQ(call(t, "select_lcu_client", {{"pid", 200}}).value(), "null");
  // The clock stands still here, so the fresh status of pid 100 must not be reused once 200 is
  // selected.
  EXPECT_EQ(round().pid, 200u);
  EXPECT_EQ(state->connection()->platform, "NA1");

  // A lower pid starting later does not take over.
  FakeLcu c;
  table->set({client_process(50, c.port(), c.token()),
              client_process(200, b.port(), b.token(), "NA1"),
              client_process(100, a.port(), a.token())});
  t.clock.advance(std::chrono::seconds(11));
  EXPECT_EQ(round().pid, 200u);

  // The selected client failing keeps the selection; it is tried again.
  b.set_route("GET", "/lol-summoner/v1/current-summoner", 503, nlohmann::json::object());
  t.clock.advance(std::chrono::seconds(11));
  auto failed = round();
  EXPECT_EQ(failed.pid, 200u);
  EXPECT_EQ(failed.error, "[http_status] LCU HTTP 503");
  EXPECT_EQ(round().pid, 200u);
  // The four reads are the one after the selection, the one after the first 11 s, the 503, and the
  // next round. That last round comes without a clock step, so a failed status is not reused, and
  // the count leaves no room for a repeat of the 503 within a round.
  EXPECT_EQ(b.count("GET", "/lol-summoner/v1/current-summoner"), 4u);

  // No client at all: the selection is forgotten; the lowest pid wins again.
  table->set({});
  // This round has to see the empty table for the selection to be forgotten. Going straight to the
  // next table would leave 200 both selected and running.
  round();
  table->set(
      {client_process(50, c.port(), c.token()), client_process(200, b.port(), b.token(), "NA1")});
  EXPECT_EQ(round().pid, 50u);
}

TEST_F(StatusRound, BadArguments) {
  // A negative number, a fraction and a number given as text are all refused, and the message
  // names the argument and the command. No client is set up, so the refusal comes from the
  // argument alone; the text after the colon is left open.
  for (auto pid : {nlohmann::json(-1), nlohmann::json(1.5), nlohmann::json("7")}) {
    auto r = call(t, "select_lcu_client", {{"pid", pid}});
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("invalid args `pid` for command `select_lcu_client`: "))
        << r.error();
  }
}

}  // namespace
}  // namespace vorn::lcu::state
