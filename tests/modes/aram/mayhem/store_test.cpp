// The Mayhem store through the command table, on the fake web server as the
// statistics site (plain http under the test switch): what was asked is read
// from its request log, what was announced from the headless shell's events.
#include "modes/aram/mayhem/recommendations/store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "modes/aram/mayhem/mayhem_pages.h"
#include "modes/aram/mayhem/recommendations.h"
#include "modes/aram/mayhem/recommendations/cache_files.h"
#include "modes/aram/mayhem/recommendations/page_fetch.h"
#include "support/env_guard.h"
#include "support/fake_web.h"
#include "support/files.h"
#include "support/invoke.h"
#include "support/test_app.h"

namespace vorn::modes::aram::mayhem::recommendations {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::EnvGuard;
using testing::FakeWeb;

// Runs the Mayhem commands against a local fake site and checks three things together: the reply,
// the cache files and the requests or events left behind. A readable fresh file answers without a
// request, a stale one answers at once and is refreshed on the runtime, and a missing or
// unreadable one is fetched before the reply. Since the refresh outlives the reply, tests wait for
// the runtime to be idle before they look at the request log and the events. The fixture uses a
// manual clock that the request gate moves; the tests after it build their own set-up for the
// start, the real clock and the built tool.
constexpr std::int64_t kHour = 3'600'000;
// The route carries its method as the fake expects it. The path below does not, because it is also
// compared with logged paths and counted; "GET " is put in front where a route is set.
const std::string kModeRoute = "GET /zh-cn/lol/modes/aram-mayhem";
const std::string kAhriPath = "/zh-cn/lol/modes/aram-mayhem/ahri/augments";

// A missing file reads as empty text, so a comparison with a reply fails instead of throwing.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The smallest ranking that counts as complete: one champion and one suitability entry. With both
// present, whether it is stale depends on updated_at alone.
MayhemRankingDto small_ranking(std::int64_t updated_at) {
  return MayhemRankingDto{
      {{103, "ahri", "阿狸", 1, 1}}, {{1001, {{103, "ahri", "阿狸"}}}}, updated_at, false};
}

MayhemChampionRecommendationsDto small_champion(std::int64_t updated_at) {
  return MayhemChampionRecommendationsDto{"ahri", {{1, "k", "n", 0, 1.5, 2.0}}, updated_at, false};
}

// One state on a manual clock, shared by the commands and the tests, so a test can write cache
// files before a call and try the refresh claims afterwards.
class MayhemStore : public ::testing::Test {
 protected:
  void SetUp() override {
    web.set_route(kModeRoute, {{"body", pages::mode_page()}});
    web.set_route("GET " + kAhriPath, {{"body", pages::champion_page()}});
    // The gate's waits move the manual clock instead of sleeping.
    StateOptions options;
    options.request_timeout = 3000ms;  // the stall case waits it out
    // Returning true tells the gate that the wait ran its course. The clock really moves, so a
    // second fetch in one test may leave it up to 900 ms later than the first.
    options.sleep = [this](std::stop_token, std::chrono::nanoseconds d) {
      t.clock.advance(d);
      return true;
    };
    state = MayhemRecommendationState::create(t.app.data_dir(), t.clock, t.runtime.stop_token(),
                                              options)
                .value();
    t.states.manage(state);
    register_mayhem_recommendation_commands(table);
  }

  // Blocks until the command has replied, but not until a refresh it started has ended; tests that
  // look at such a refresh call wait_idle first.
  host::Reply call(const std::string& cmd, nlohmann::json args = nlohmann::json::object()) {
    return testing::invoke_async(t, table, cmd, std::move(args)).get();
  }
  host::Reply champion(const std::string& key) {
    return call("get_mayhem_champion_recommendations", {{"championKey", key}});
  }
  fs::path dir() const { return state->cache_dir(); }
  // The payload of each update event must be a bare string: "ranking" for the ranking, the
  // champion's key for a champion.
  std::vector<std::string> updates() const {
    std::vector<std::string> out;
    for (const auto& e : t.shell.events_named(kUpdatedEvent))
      out.push_back(e.payload.get<std::string>());
    return out;
  }

  // The order of these members matters. The server must exist before its address goes into the
  // environment, and both variables are set before the app starts; destruction runs the other way,
  // so the server goes last.
  FakeWeb web;
  EnvGuard http{"VORN_WEB_ALLOW_HTTP", "1"};
  EnvGuard site{"VORN_STATS_SITE_URL", web.base_url().c_str()};
  testing::TestApp t;
  std::shared_ptr<MayhemRecommendationState> state;
  host::CommandTable table;
};

TEST_F(MayhemStore, NoFileFetchesWritesAndRepliesWithTheFilesText) {
  auto ranking = call("get_mayhem_champion_ranking");
  ASSERT_TRUE(ranking) << ranking.error();
  EXPECT_EQ(*ranking, read_file(dir() / "ranking.json"));
  auto parsed = read_ranking(dir() / "ranking.json").value();
  EXPECT_EQ(parsed.champions.size(), 120u);
  // Has to be checked before the champion is fetched: the first pass of the gate does not wait,
  // but the second moves the clock by 900 ms.
  EXPECT_EQ(parsed.updated_at, t.clock.wall_ms());
  EXPECT_FALSE(parsed.stale);

  // The key is trimmed and put in lower case before use, as both the file name and the requested
  // path show.
  auto ahri = champion(" Ahri ");
  ASSERT_TRUE(ahri) << ahri.error();
  EXPECT_EQ(*ahri, read_file(dir() / "champion-ahri.json"));
  EXPECT_EQ(read_champion(dir() / "champion-ahri.json")->augments.size(), 6u);

  const auto log = web.requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].path, kAhriPath);
  EXPECT_EQ(log[0].target, "/zh-cn/lol/modes/aram-mayhem");
  std::vector<std::pair<std::string, std::string>> ours;
  // Only the headers the program chooses are compared, since the HTTP client adds others of its
  // own.
  for (const auto& h : log[0].headers)
    if (h.first == "User-Agent" || h.first == "Accept-Language" || h.first == "Accept")
      ours.push_back(h);
  EXPECT_EQ(ours, (std::vector<std::pair<std::string, std::string>>{
                      {"User-Agent", "VORN/0.1 League companion"},
                      {"Accept-Language", "zh-CN,zh;q=0.9"},
                      {"Accept", "text/html,application/xhtml+xml"}}));
  EXPECT_TRUE(updates().empty());  // a synchronous fetch announces nothing
}

TEST_F(MayhemStore, FreshFilesAnswerWithoutARequest) {
  const std::int64_t now = t.clock.wall_ms();
  // The age is 86,400,000 - 60,000 = 86,340,000 ms, one minute inside the limit.
  ASSERT_TRUE(write_ranking(dir() / "ranking.json", small_ranking(now - 24 * kHour + 60'000)));
  ASSERT_TRUE(write_champion(dir() / "champion-ahri.json", small_champion(now)));
  EXPECT_EQ(call("get_mayhem_champion_ranking").value(),
            ranking_reply(small_ranking(now - 24 * kHour + 60'000)));
  EXPECT_EQ(champion("ahri").value(), champion_reply(small_champion(now)));
  // A refresh started by mistake would run after the reply, so the log is read only once the
  // runtime has nothing left to do.
  t.runtime.wait_idle();
  EXPECT_TRUE(web.requests().empty());
}

TEST_F(MayhemStore, StaleRulesOfTheRanking) {
  struct Case {
    std::string name;
    MayhemRankingDto ranking;
    bool stale;
  };
  const std::int64_t now = t.clock.wall_ms();
  auto no_table = small_ranking(now);
  no_table.augment_suitability.clear();
  auto no_champions = small_ranking(now);
  no_champions.champions.clear();
  // The limit itself is stale: an age of exactly 86,400,000 ms counts. A stamp ahead of the clock
  // is stale too, or a wrong clock could keep a file fresh for long. An empty suitability table
  // makes even a new ranking stale, an empty champion list does not.
  const Case cases[] = {
      {"exactly 24 hours", small_ranking(now - 24 * kHour), true},
      {"a minute short of 24 hours", small_ranking(now - 24 * kHour + 60'000), false},
      {"stamped in the future", small_ranking(now + kHour), true},
      {"empty suitability", no_table, true},
      {"empty champions only", no_champions, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ranking_is_stale(c.ranking, now), c.stale);
  }
  // Taking the smallest 64-bit value from a present-day time does not fit in 64 bits, so a plain
  // subtraction would overflow here. The largest value is simply a stamp in the future.
  EXPECT_TRUE(is_stale_at(std::numeric_limits<std::int64_t>::min(), now));
  EXPECT_TRUE(is_stale_at(std::numeric_limits<std::int64_t>::max(), now));
}

TEST_F(MayhemStore, StaleRankingRepliesAtOnceAndRefreshesOnce) {
  // The delay keeps the first refresh under way while the second call arrives, which is what puts
  // the claim on the key to the test.
  web.set_route(kModeRoute, {{"body", pages::mode_page()}, {"delay_ms", 400}});
  const std::int64_t now = t.clock.wall_ms();
  const auto old = small_ranking(now - 25 * kHour);
  ASSERT_TRUE(write_ranking(dir() / "ranking.json", old));
  // The reply is the old record with its stale flag raised, although the file on disk still says
  // false.
  auto stale = old;
  stale.stale = true;
  EXPECT_EQ(call("get_mayhem_champion_ranking").value(), ranking_reply(stale));
  EXPECT_EQ(call("get_mayhem_champion_ranking").value(), ranking_reply(stale));
  t.runtime.wait_idle();
  EXPECT_EQ(web.count("GET", "/zh-cn/lol/modes/aram-mayhem"), 1u);
  EXPECT_EQ(updates(), std::vector<std::string>{"ranking"});
  EXPECT_EQ(read_ranking(dir() / "ranking.json")->champions.size(), 120u);
  // A claim succeeds only while nobody holds the key, so this shows that the finished refresh gave
  // it back.
  EXPECT_TRUE(state->try_claim_refresh("ranking")) << "the key was freed";
}

TEST_F(MayhemStore, StaleChampionRefreshAnnouncesTheBareKey) {
  web.set_route("GET " + kAhriPath, {{"body", pages::champion_page()}, {"delay_ms", 400}});
  const auto old = small_champion(t.clock.wall_ms() - 30 * kHour);
  ASSERT_TRUE(write_champion(dir() / "champion-ahri.json", old));
  auto stale = old;
  stale.stale = true;
  // Both spellings lead to the same key and so share one claim: two stale replies, but a single
  // request.
  EXPECT_EQ(champion("AHRI").value(), champion_reply(stale));
  EXPECT_EQ(champion("ahri").value(), champion_reply(stale));
  t.runtime.wait_idle();
  EXPECT_EQ(web.count("GET", kAhriPath), 1u);
  EXPECT_EQ(updates(), std::vector<std::string>{"ahri"});
}

TEST_F(MayhemStore, FailedBackgroundRefreshKeepsTheFileAndFreesTheKey) {
  web.set_route(kModeRoute, {{"status", 500}, {"body", "down"}});
  const auto old = small_ranking(t.clock.wall_ms() - 25 * kHour);
  ASSERT_TRUE(write_ranking(dir() / "ranking.json", old));
  ASSERT_TRUE(call("get_mayhem_champion_ranking"));
  t.runtime.wait_idle();
  // If the failed refresh had kept its claim, this call would start none and the count below would
  // stay at 1.
  ASSERT_TRUE(call("get_mayhem_champion_ranking"));
  t.runtime.wait_idle();
  EXPECT_EQ(web.count("GET", "/zh-cn/lol/modes/aram-mayhem"), 2u);
  // Equal to the old record with stale still false: neither the failure nor the raised flag in the
  // reply was written back.
  EXPECT_EQ(read_ranking(dir() / "ranking.json").value(), old);
  EXPECT_TRUE(updates().empty());
}

TEST_F(MayhemStore, BadKeysReachNeitherDiskNorNetwork) {
  // Covers a path upwards, an apostrophe, 41 letters, punctuation, an empty key and a slash. The
  // key becomes part of a file name and of a request path, so it is refused before either is
  // built.
  const std::vector<std::string> keys = {"../x",  "kai'sa", std::string(41, 'a'),
                                         "ahri!", "",       "a/b"};
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(champion(key).error(), "invalid champion key");
    // The refresh is also called directly, to show that it checks the key itself and does not rely
    // on the command having done so.
    EXPECT_EQ(refresh_champion(*state, key).error(), "invalid champion key");
  }
  EXPECT_TRUE(web.requests().empty());
  EXPECT_TRUE(fs::is_empty(dir()));
  // Without the argument the error must name the missing championKey.
  EXPECT_EQ(
      call("get_mayhem_champion_recommendations").error().find("championKey") != std::string::npos,
      true);
}

TEST_F(MayhemStore, FetchFailuresGiveTheirTexts) {
  struct Case {
    std::string name;
    nlohmann::json answer;
    std::string want_prefix;
  };
  // The same server and port under another host name: the redirect could be reached, so its
  // failure comes from the change of host.
  const std::string elsewhere = "http://localhost:" + std::to_string(web.port()) + "/x";
  // The stalled body sends 10 of its 100 bytes and then waits out the 3000 ms limit. The oversized
  // one has 33,554,432 + 1 bytes, a single byte too many. Both fail after the status was accepted,
  // hence the decode text.
  const Case cases[] = {
      {"404",
       {{"status", 404}, {"body", "no"}},
       "recommendation response failed: HTTP status 404 Not Found"},
      {"body stalled past the time limit",
       {{"body", std::string(100, 'x')}, {"stall_after_bytes", 10}},
       "recommendation response decode failed: "},
      {"more than 32 MiB",
       {{"oversize", (32 << 20) + 1}},
       "recommendation response decode failed: "},
      {"redirect to another host", {{"redirect", elsewhere}}, "recommendation request failed: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    web.set_route(kModeRoute, c.answer);
    auto r = call("get_mayhem_champion_ranking");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(c.want_prefix)) << r.error();
    // No partial or error page may be left as a cache file. It also means that the next case has
    // to fetch again.
    EXPECT_FALSE(fs::exists(dir() / "ranking.json"));
  }
  // A redirect on the configured host is followed.
  web.set_route(kModeRoute, {{"redirect", web.url("/moved")}});
  web.set_route("GET /moved", {{"body", pages::mode_page()}});
  EXPECT_TRUE(call("get_mayhem_champion_ranking"));
  EXPECT_TRUE(updates().empty());
}

TEST_F(MayhemStore, NoSiteAddressFailsAtOnceWithoutARequest) {
  // The fixture's state was created while the address was set, so this shows that the address is
  // read at the time of the fetch.
  EnvGuard unset("VORN_STATS_SITE_URL", nullptr);
  EXPECT_EQ(call("get_mayhem_champion_ranking").error(),
            "recommendation request failed: statistics site address not configured "
            "(VORN_STATS_SITE_URL)");
  EXPECT_TRUE(web.requests().empty());
}

TEST_F(MayhemStore, StartupTaskFillsOnlyAnIncompleteCache) {
  // Three days old but complete. Age alone does not make the start-up task fetch; that is left to
  // the first command that asks.
  ASSERT_TRUE(write_ranking(dir() / "ranking.json", small_ranking(t.clock.wall_ms() - 72 * kHour)));
  // Called directly, not spawned, so its work is done on return and no wait for the runtime is
  // needed.
  ranking_startup_task(t.app, state);
  EXPECT_TRUE(web.requests().empty());

  auto no_table = small_ranking(t.clock.wall_ms());
  no_table.augment_suitability.clear();
  ASSERT_TRUE(write_ranking(dir() / "ranking.json", no_table));
  ranking_startup_task(t.app, state);
  EXPECT_EQ(web.requests().size(), 1u);
  // Unlike a fetch made for a waiting command, this one is announced, because no reply carries its
  // result.
  EXPECT_EQ(updates(), std::vector<std::string>{"ranking"});
  EXPECT_EQ(read_ranking(dir() / "ranking.json")->augment_suitability.size(), 25u);
}

TEST_F(MayhemStore, RefreshKeyIsFreedWhenTheTaskIsDroppedUnrun) {
  // At 25 hours the ranking is stale, so the answer claims the key and spawns a refresh. That task
  // never runs, so freeing the key cannot depend on its body.
  ASSERT_TRUE(write_ranking(dir() / "ranking.json", small_ranking(t.clock.wall_ms() - 25 * kHour)));
  t.runtime.stop();  // quit: tasks spawned from now on are dropped unrun
  auto reply = champion_ranking_answer(t.app, state);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_TRUE(state->try_claim_refresh("ranking")) << "the dropped task freed its key";
  EXPECT_TRUE(web.requests().empty());
}

TEST_F(MayhemStore, UnreadableCacheFilesCountAsMissing) {
  // Valid JSON without the required stale field; the champion file below breaks off after its
  // first key. Both must lead to a fetch, not to an error reply.
  testing::write_text(dir() / "ranking.json", R"({"champions":[],"updatedAt":1})");
  testing::write_text(dir() / "champion-ahri.json", "{\"championKey\":\"ahri\",");
  EXPECT_TRUE(call("get_mayhem_champion_ranking"));
  EXPECT_TRUE(champion("ahri"));
  EXPECT_EQ(web.requests().size(), 2u);
  EXPECT_TRUE(read_ranking(dir() / "ranking.json"));
  EXPECT_TRUE(read_champion(dir() / "champion-ahri.json"));
}

// The start as the set-up runs it (the state, then the start-up task) over a
// home folder that hangs: a FIFO named as a cache file of the older layout,
// whose opening waits until the test opens its other end. The start returns
// first; the rewrite then ends on the runtime. Should the start wait for the
// rewrite, a guard opens the FIFO after 20 s so that the test ends.
TEST(MayhemStartup, TheStartDoesNotWaitForTheRewriteOfOldFiles) {
  testing::TestApp t;
  const fs::path cache = t.app.data_dir() / "mayhem-recommendations";
  fs::create_directories(cache);
  // A complete ranking: the start-up task asks the site nothing.
  ASSERT_TRUE(write_ranking(cache / "ranking.json", small_ranking(t.clock.wall_ms())));
  const fs::path held = cache / "champion-ahri.json";
  ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);
  std::promise<void> returned;
  std::thread release([&held, done = returned.get_future()] {
    (void)done.wait_for(20s);
    // Opening a FIFO for writing blocks until a reader opens it, so the old text is handed over
    // only once the rewrite has reached this file.
    const int fd = ::open(held.c_str(), O_WRONLY);  // returns once the rewrite opened it
    if (fd < 0) return;
    const std::string old = R"({"sourceUrl":"u","championKey":"ahri","augments":[],"updatedAt":1})";
    EXPECT_EQ(::write(fd, old.data(), old.size()), static_cast<ssize_t>(old.size()));
    ::close(fd);
  });

  auto state = create_state(t.app);
  if (state) spawn_ranking_startup_task(t.app, *state);
  // A finished rewrite leaves a plain file under this name, so a FIFO still here means the start
  // returned first. It must be looked at before the promise is set, which lets the rewrite go on.
  const bool still_held = fs::is_fifo(held);
  returned.set_value();
  // Joined before the first ASSERT, since an early return with the thread still joinable would end
  // the whole program.
  release.join();

  ASSERT_TRUE(state) << state.error();
  EXPECT_TRUE(still_held) << "the start waited for the rewrite";
  EXPECT_TRUE(t.runtime.wait_idle_for(30s));
  EXPECT_EQ(read_file(held), R"({"augments":[],"championKey":"ahri","updatedAt":1})");
}

// On the real clock: three fetches that reach the gate together start their
// requests at least 900 ms apart. Which of them goes first is the order they
// took their turns in, which no test can set from outside without a sleep.
TEST(MayhemFetch, ThreeAtOnceArriveNineHundredMillisecondsApart) {
  FakeWeb web;
  for (int i = 0; i < 3; ++i) web.set_route("GET /p" + std::to_string(i), {{"body", "ok"}});
  EnvGuard http{"VORN_WEB_ALLOW_HTTP", "1"};
  EnvGuard site{"VORN_STATS_SITE_URL", web.base_url().c_str()};
  testing::TempDir dir;
  std::stop_source stop;
  // No options are given, so the gate uses its own sleep and really waits.
  auto state =
      MayhemRecommendationState::create(dir.path(), util::SystemClock::instance(), stop.get_token())
          .value();
  {
    // The threads are joined at the end of this block, so the log is complete when it is read
    // below.
    std::vector<std::jthread> fetches;
    for (int i = 0; i < 3; ++i)
      fetches.emplace_back(
          [&, i] { EXPECT_EQ(fetch_page(*state, "/p" + std::to_string(i)), "ok"); });
  }
  auto log = web.requests();
  ASSERT_EQ(log.size(), 3u);
  std::ranges::sort(log, {}, [](const auto& r) { return r.time_ms; });
  std::set<std::string> paths;
  for (const auto& r : log) paths.insert(r.path);
  EXPECT_EQ(paths, (std::set<std::string>{"/p0", "/p1", "/p2"}));
  // The log stamps a request once the fake has read it; the gate stamps it
  // before it is sent, so connection set-up on a busy machine falls either way.
  // The exact spacing is the manual-clock test's (RequestGate.*).
  EXPECT_GE(log[1].time_ms - log[0].time_ms, 800);
  EXPECT_GE(log[2].time_ms - log[1].time_ms, 800);
  // Two gaps make 1800 ms, of which 50 are allowed to be missing. Two gaps of 800 ms would each
  // pass alone but fail here with 1600.
  EXPECT_GE(log[2].time_ms - log[0].time_ms, 1750);
}

// Once through the built tool: files in their compact form, and a second run asks nothing.
TEST(MayhemInvoke, WritesTheCacheFilesAndASecondRunAsksNothing) {
  FakeWeb web;
  web.set_route(kModeRoute, {{"body", pages::mode_page()}});
  web.set_route("GET " + kAhriPath, {{"body", pages::champion_page()}});
  testing::TempDir data;
  // The tool runs as a separate process, so it gets the addresses through its own environment and
  // not through guards in this one.
  const std::vector<std::string> env = {"VORN_STATS_SITE_URL=" + web.base_url(),
                                        "VORN_WEB_ALLOW_HTTP=1"};
  const auto cache = data.path() / "mayhem-recommendations";
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    auto ranking = testing::run_vorn_invoke(
        {"--data-dir", data.path().string(), "get_mayhem_champion_ranking"}, env);
    ASSERT_EQ(ranking.exit_code, 0) << ranking.out;
    // The tool ends its output with a line break that the file does not have.
    EXPECT_EQ(ranking.out, read_file(cache / "ranking.json") + "\n");
    auto ahri = testing::run_vorn_invoke(
        {"--data-dir", data.path().string(), "get_mayhem_champion_recommendations",
         R"({"championKey":" Ahri "})"},
        env);
    ASSERT_EQ(ahri.exit_code, 0) << ahri.out;
    EXPECT_EQ(ahri.out, read_file(cache / "champion-ahri.json") + "\n");
    // The first run makes both requests. The second finds files far younger than 24 hours, so the
    // total stays at 2.
    EXPECT_EQ(web.requests().size(), 2u);
  }
}

}  // namespace
}  // namespace vorn::modes::aram::mayhem::recommendations
