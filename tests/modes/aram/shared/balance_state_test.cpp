// AramState against the fake web server standing in for the content server:
// the request, the file, the first-use load of buff_for with its single fetch
// and its back-off, and the failures, none of which may show the appsecret.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <thread>
#include <vector>

#include "host/dispatcher.h"
#include "modes/aram/shared/balance.h"
#include "support/deep_json.h"
#include "support/env_guard.h"
#include "support/fake_lcu.h"
#include "support/fake_web.h"
#include "support/test_app.h"

namespace vorn::modes::aram::shared::balance {
namespace {

using nlohmann::json;
using testing::EnvGuard;
using testing::FakeWeb;

constexpr const char* kSecret = "QX7ZK2M9PL4R8T1VB6N";
constexpr const char* kRoute = "GET /index.php";

const json kAnswer = json::parse(R"({"code":1,"data":{
    "banben":"14.3",
    "ahri":{"heroid":"103","title":"Ahri","win":"51.2%","pick":"8%","buff":"dmg +5%"},
    "annie":{"heroid":1,"name":"Annie","winrate":49.5,"pickrate":3,"content":"dmg -5%"}}})");

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct BalanceFixture : ::testing::Test {
  EnvGuard allow_http{"VORN_WEB_ALLOW_HTTP", "1"};
  FakeWeb web;
  testing::TempDir dir;
  util::ManualClock clock{1'700'000'000'000};
  AramState state{dir.path(), clock, [this]() -> Result<BalanceSource> {
                    return BalanceSource{web.url("/index.php"), kSecret};
                  }};
  std::size_t fetches() const { return web.count("GET", "/index.php"); }
};

TEST_F(BalanceFixture, RefreshSendsTheQueryAndWritesTheCompactFile) {
  web.set_route(kRoute, {{"json", kAnswer}});
  ASSERT_TRUE(state.refresh());
  auto requests = web.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, std::string("/index.php?appid=1&appsecret=") + kSecret +
                                    "&s=news&c=search&api_call_function=module_list&pagesize=200");
  EXPECT_EQ(
      read_file(state.path()),
      R"({"version":"14.3","source":")" + web.base_url() +
          R"(/index.php","updated_at_unix":1700000000,"champions":{)"
          R"("1":{"content":"dmg -5%","heroid":1,"name":"Annie","pickrate":3,"winrate":49.5},)"
          R"("103":{"buff":"dmg +5%","heroid":"103","pick":"8%","title":"Ahri","win":"51.2%"}}})");
  EXPECT_EQ(read_file(state.path()).find(kSecret), std::string::npos);
  auto annie = state.lookup(1);
  ASSERT_TRUE(annie);
  EXPECT_EQ(annie->title, "Annie");
  EXPECT_EQ(annie->win_rate, "49.5");
  EXPECT_EQ(annie->pick_rate, "3");
  EXPECT_EQ(annie->buff, "dmg -5%");
  EXPECT_FALSE(state.lookup(2));
}

TEST_F(BalanceFixture, AFailedRefreshKeepsTheTableAndTheFile) {
  web.set_route(kRoute, {{"json", kAnswer}});
  ASSERT_TRUE(state.refresh());
  const auto before = read_file(state.path());
  struct Case {
    const char* name;
    json answer;
    std::string error;
  };
  const Case cases[] = {
      {"status 500",
       {{"status", 500}, {"body", kSecret}},
       "[external_source] ARAM HTTPS status failed: HTTP status 500 Internal Server Error"},
      {"not json", {{"body", "<html>"}}, ""},
      {"code 1.0", {{"json", {{"code", 1.0}, {"data", json::object()}}}}, "aram buff api failed"},
      {"data not an object", {{"json", {{"code", 1}, {"data", "x"}}}}, "aram data not object"},
      {"oversize body", {{"oversize", kMaxBodyBytes + 1}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    web.set_route(kRoute, c.answer);
    auto r = state.refresh();
    ASSERT_FALSE(r);
    if (!c.error.empty()) {
      EXPECT_EQ(r.error(), c.error);
    } else {
      EXPECT_EQ(r.error().rfind("[external_source] ARAM response invalid: ", 0), 0u) << r.error();
    }
    EXPECT_EQ(r.error().find(kSecret), std::string::npos) << r.error();
    EXPECT_EQ(read_file(state.path()), before);
    EXPECT_TRUE(state.buff_for(103));
  }
  EXPECT_EQ(fetches(), 6u);  // buff_for never fetched: a table was in memory
}

// An answer is read up to 127 levels of nesting; 128 or more is an invalid
// answer that changes nothing, however deep it goes.
TEST_F(BalanceFixture, AnAnswerNested128LevelsOrMoreIsInvalid) {
  // The answer, "data" and the entry are three levels.
  const std::string entry = R"({"code":1,"data":{"banben":"1","ahri":{"heroid":"103","x":)";
  const auto deep_entry = [&](std::size_t arrays) {
    return entry + testing::nested_arrays(arrays) + "}}}";
  };
  const std::string invalid = "[external_source] ARAM response invalid: ";
  const std::string at_entry =
      invalid + "recursion limit exceeded at line 1 column " + std::to_string(entry.size() + 125);
  struct Case {
    const char* name;
    std::string body;
    std::string want;  // "" for a table read
  };
  const Case cases[] = {
      {"127 levels", deep_entry(124), ""},
      {"128 levels", deep_entry(125), at_entry},
      {"100,000 levels in an entry", deep_entry(testing::kDeep), at_entry},
      {"100,000 levels at the top", testing::nested_arrays(testing::kDeep),
       invalid + "recursion limit exceeded at line 1 column 128"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(state.path());
    web.set_route(kRoute, {{"body", c.body}});
    auto r = state.refresh();
    if (c.want.empty()) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_TRUE(state.lookup(103));
      continue;
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.want);
    EXPECT_FALSE(std::filesystem::exists(state.path()));
  }
}

TEST_F(BalanceFixture, AHangPastTheTimeLimitIsARequestFailureWithoutTheSecret) {
  web.set_route(kRoute, {{"delay_ms", 3000}, {"json", kAnswer}});
  state.set_request_timeout(std::chrono::milliseconds(300));
  auto r = state.refresh();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("[external_source] ARAM HTTPS request failed: ", 0), 0u) << r.error();
  EXPECT_EQ(r.error().find(kSecret), std::string::npos) << r.error();
  EXPECT_FALSE(std::filesystem::exists(state.path()));
}

TEST_F(BalanceFixture, ARefusedConnectionNamesNoSecret) {
  web.stop();
  auto r = state.refresh();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("[external_source] ARAM HTTPS request failed: ", 0), 0u) << r.error();
  EXPECT_EQ(r.error().find(kSecret), std::string::npos) << r.error();
}

TEST_F(BalanceFixture, AFileOfAnEarlierRunIsUsedWithoutAFetch) {
  {
    std::ofstream out(state.path(), std::ios::binary);
    out << R"({"version":"old","source":"s","updated_at_unix":1,"champions":{"7":{"title":"L"}}})";
  }
  web.set_route(kRoute, {{"json", kAnswer}});
  auto buff = state.buff_for(7);
  ASSERT_TRUE(buff);
  EXPECT_EQ(buff->title, "L");
  EXPECT_FALSE(state.buff_for(103));  // the table lacks it: no fetch either
  EXPECT_EQ(fetches(), 0u);
}

TEST_F(BalanceFixture, AnUnreadableFileIsFetchedAgain) {
  for (const char* text :
       {R"({"version":"v","champions":{)", R"({"version":"v","version":"w","champions":{}})",
        R"({"version":"v","champions":{}} trailing)"}) {
    SCOPED_TRACE(text);
    AramState fresh{dir.path(), clock, [this]() -> Result<BalanceSource> {
                      return BalanceSource{web.url("/index.php"), kSecret};
                    }};
    {
      std::ofstream out(fresh.path(), std::ios::binary | std::ios::trunc);
      out << text;
    }
    web.clear_requests();
    web.set_route(kRoute, {{"json", kAnswer}});
    auto buff = fresh.buff_for(103);
    ASSERT_TRUE(buff);
    EXPECT_EQ(buff->title, "Ahri");
    EXPECT_EQ(fetches(), 1u);
  }
}

TEST_F(BalanceFixture, BuffForBacksOffAfterAFailedFetch) {
  web.set_route(kRoute, {{"status", 500}});
  EXPECT_FALSE(state.buff_for(103));
  EXPECT_FALSE(state.buff_for(103));
  clock.advance(std::chrono::seconds(59));
  EXPECT_FALSE(state.buff_for(103));
  EXPECT_EQ(fetches(), 1u);
  // The command's refresh always fetches, back-off or not.
  EXPECT_FALSE(state.refresh());
  EXPECT_EQ(fetches(), 2u);
  clock.advance(std::chrono::seconds(1));
  web.set_route(kRoute, {{"json", kAnswer}});
  EXPECT_TRUE(state.buff_for(103));
  EXPECT_EQ(fetches(), 3u);
}

TEST_F(BalanceFixture, ConcurrentFirstUsesWaitForOneFetch) {
  web.set_route(kRoute, {{"delay_ms", 300}, {"json", kAnswer}});
  std::vector<std::thread> threads;
  std::atomic<int> found{0};
  for (int i = 0; i < 10; ++i)
    threads.emplace_back([&] {
      if (state.buff_for(103)) ++found;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(found.load(), 10);
  EXPECT_EQ(fetches(), 1u);
}

TEST_F(BalanceFixture, ConcurrentFirstUsesOfADownServerFetchOnce) {
  web.set_route(kRoute, {{"delay_ms", 200}, {"status", 503}});
  std::vector<std::thread> threads;
  for (int i = 0; i < 10; ++i) threads.emplace_back([&] { EXPECT_FALSE(state.buff_for(1)); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(fetches(), 1u);
}

// The balance's state and commands in an application of their own, the source
// read from the environment as the program reads it.
struct BalanceCommands {
  BalanceCommands() {
    std::filesystem::create_directories(t.app.data_dir());
    register_aram_state(t.app);
    register_aram_commands(table);
  }
  std::filesystem::path data_dir() const { return t.app.data_dir(); }
  host::Reply refresh() { return testing::invoke_async(t, table, "refresh_aram_buffs").get(); }

  testing::TestApp t;
  host::CommandTable table;
};

// A key with a '+', a '/', a '=' and a space, which an address spells
// encoded, and a server that sends the request's address back in redirects:
// followed to its own host, refused to another. No spelling of the key may
// reach the reply, the log or the stored table.
TEST(BalanceSecret, NoSpellingOfTheKeyReachesTheReplyTheLogOrTheTable) {
  const std::string key = "s3cr+t/K3y= X";
  const std::vector<std::string> spellings = {key, "s3cr%2Bt%2FK3y%3D%20X", "s3cr%2bt%2fK3y%3d%20X",
                                              "s3cr%2Bt%2FK3y%3D+X", "s3cr%2bt%2fK3y%3d+X"};
  const auto holds_key = [&](const std::string& text) {
    for (const auto& s : spellings)
      if (text.find(s) != std::string::npos) return s;
    return std::string();
  };
  EnvGuard allow_http{"VORN_WEB_ALLOW_HTTP", "1"};
  FakeWeb web;
  const std::string page = web.url("/index.php");
  EnvGuard url{kBalanceUrlEnv, page.c_str()};
  EnvGuard secret{kAppSecretEnv, key.c_str()};
  const std::string query =
      "appid=1&appsecret=s3cr%2Bt%2FK3y%3D%20X&s=news&c=search"
      "&api_call_function=module_list&pagesize=200";
  BalanceCommands commands;
  testing::LogCapture log;
  const auto refresh = [&] { return commands.refresh(); };

  web.set_route(kRoute, {{"redirect", web.url("/api/index.php?") + query}});
  web.set_route("GET /api/index.php", {{"json", kAnswer}});
  auto stored = refresh();
  ASSERT_TRUE(stored) << stored.error();
  const auto file = read_file(commands.data_dir() / kCacheFileName);
  EXPECT_TRUE(file.starts_with(R"({"version":"14.3","source":")" + page + "\",")) << file;

  const std::string other = "http://localhost:" + std::to_string(web.port());
  struct Case {
    const char* name;
    std::string location, shown;  // the Location sent, the target the reply names
  };
  const Case cases[] = {
      {"the request's query", other + "/api/index.php?" + query, other + "/api/index.php"},
      {"lower-case hex, '+' for space", other + "/api/index.php?appsecret=s3cr%2bt%2fK3y%3d+X",
       other + "/api/index.php"},
      {"the key in the path", other + "/k/s3cr%2bt%2fK3y%3d%20X/index.php",
       other + "/k/***/index.php"},
      {"mixed spellings in the path", other + "/k/s3cr+t%2FK3y=%20X", other + "/k/***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    web.set_route(kRoute, {{"redirect", c.location}});
    auto reply = refresh();
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(),
              "[external_source] ARAM HTTPS request failed: redirect to " + c.shown + " refused");
    EXPECT_EQ(holds_key(reply.error()), "") << reply.error();
  }
  for (const auto& line : log.lines()) EXPECT_EQ(holds_key(line), "") << line;
  EXPECT_EQ(read_file(commands.data_dir() / kCacheFileName), file);
  EXPECT_EQ(holds_key(file), "") << file;
}

// A content server that quotes part of its own malformed answer spells the key
// as a JSON string does: '/' as "\/" (PHP's default) and '"' as "\"". The parse
// error quotes that fragment; the reply and the log must show no spelling of it.
TEST(BalanceSecret, AMalformedAnswerQuotingTheKeyEscapedShowsNoSpellingOfIt) {
  const std::string key = "K3y/\"Q9";
  const std::vector<std::string> spellings = {key, R"(K3y\/\"Q9)", R"(K3y/\"Q9)", R"(K3y\/"Q9)"};
  EnvGuard allow_http{"VORN_WEB_ALLOW_HTTP", "1"};
  FakeWeb web;
  const std::string page = web.url("/index.php");
  EnvGuard url{kBalanceUrlEnv, page.c_str()};
  EnvGuard secret{kAppSecretEnv, key.c_str()};
  BalanceCommands commands;
  testing::LogCapture log;

  // A status 200 whose string breaks off at a raw line feed: the parser quotes
  // the string read so far.
  web.set_route(kRoute, {{"body", R"({"code":0,"msg":"unknown appsecret \"K3y\/\"Q9\" for appid 1)"
                                  "\n\"}"}});
  auto reply = commands.refresh();
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().starts_with("[external_source] ARAM response invalid: "))
      << reply.error();
  EXPECT_NE(reply.error().find(R"(unknown appsecret \"***\" for appid 1)"), std::string::npos)
      << reply.error();
  std::vector<std::string> texts = log.lines();
  texts.push_back(reply.error());
  for (const auto& text : texts)
    for (const auto& spelling : spellings)
      EXPECT_EQ(text.find(spelling), std::string::npos) << spelling << " in " << text;
}

// The key is blanked from what a failure quotes, not from the program's own
// words: a key that is one of those words leaves the text as it is (blanking
// it there would show the key to anyone who knows the text).
TEST(BalanceSecret, AKeyThatIsAWordOfTheTextLeavesTheTextWhole) {
  EnvGuard allow_http{"VORN_WEB_ALLOW_HTTP", "1"};
  FakeWeb web;
  web.set_route(kRoute, {{"status", 500}});
  for (const char* key : {"ARAM", "status", "HTTP", "failed"}) {
    SCOPED_TRACE(key);
    testing::TempDir dir;
    AramState state{dir.path(), util::SystemClock::instance(), [&]() -> Result<BalanceSource> {
                      return BalanceSource{web.url("/index.php"), key};
                    }};
    auto r = state.refresh();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "[external_source] ARAM HTTPS status failed: HTTP status 500 Internal Server Error");
  }
}

TEST(BalanceSetting, UnsetSourceFailsAtOnceWithoutARequest) {
  struct Case {
    const char* name;
    const char* url;
    const char* secret;
  };
  const Case cases[] = {{"neither", nullptr, nullptr},
                        {"no secret", "https://example.invalid", nullptr},
                        {"no address", nullptr, kSecret},
                        {"empty secret", "https://example.invalid", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvGuard url{kBalanceUrlEnv, c.url};
    EnvGuard secret{kAppSecretEnv, c.secret};
    testing::TempDir dir;
    AramState state{dir.path(), util::SystemClock::instance()};
    auto r = state.refresh();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), kNotConfigured);
    EXPECT_FALSE(state.buff_for(1));
  }
  EnvGuard url{kBalanceUrlEnv, "http://127.0.0.1:1"};
  EnvGuard secret{kAppSecretEnv, kSecret};
  EnvGuard no_http{"VORN_WEB_ALLOW_HTTP", nullptr};
  auto source = source_from_env();
  ASSERT_FALSE(source);
  EXPECT_EQ(source.error().find(kSecret), std::string::npos);
}

// The setting holds the page's whole address, path and all: the request goes
// to it, and the table's source is that address exactly as written.
TEST(BalanceSetting, TheAddressIsThePagesWholeAddressWrittenAsGiven) {
  EnvGuard allow_http{"VORN_WEB_ALLOW_HTTP", "1"};
  FakeWeb web;
  web.set_route("GET /Cms/API/index.php", {{"json", kAnswer}});
  const std::string page = web.url("/Cms/API/index.php");
  EnvGuard url{kBalanceUrlEnv, page.c_str()};
  EnvGuard secret{kAppSecretEnv, kSecret};
  auto source = source_from_env();
  ASSERT_TRUE(source) << source.error();
  EXPECT_EQ(source->page_url, page);
  testing::TempDir dir;
  AramState state{dir.path(), util::SystemClock::instance()};
  ASSERT_TRUE(state.refresh());
  auto requests = web.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].target.starts_with("/Cms/API/index.php?appid=1&")) << requests[0].target;
  EXPECT_TRUE(read_file(state.path()).starts_with(R"({"version":"14.3","source":")" + page + "\","))
      << read_file(state.path());
}

}  // namespace
}  // namespace vorn::modes::aram::shared::balance
