// The item build against the fake web server as the statistics site: the
// request, the day cache on the injected clock, the stale fallbacks, the
// failure texts, and one refresh per champion at a time.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "lcu/loadouts/item_build.h"
#include "support/env_guard.h"
#include "support/fake_web.h"
#include "support/files.h"
#include "support/test_app.h"

namespace vorn::lcu::loadouts {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kNow = 1'765'000'000'000;
constexpr std::int64_t kDay = 86'400'000;

std::string table(std::string_view caption, std::initializer_list<std::string_view> ids) {
  std::string out = "<table><caption>" + std::string(caption) + "</caption>";
  for (auto id : ids) out += "<img src=\"/cdn/item/" + std::string(id) + ".png\">";
  return out + "</table>";
}

const std::string kPage = "<html>" + table("Items Table", {"1055", "2003"}) +
                          table("Boots Table", {"3006"}) + table("Builds Table", {"6672", "3031"}) +
                          table("Depth 4 Items Table", {"3036", "3031"}) + "</html>";

const std::string kScraped =
    R"({"starter":[1055,2003],"boots":[3006],"core":[6672,3031],"situational":[3036],)"
    R"("updatedAt":1765000000000,"stale":false,"quality":"current"})";

std::string cache_record(std::int64_t updated_at) {
  return R"({"starter":[1001],"boots":[],"core":[3089],"situational":[],"updatedAt":)" +
         std::to_string(updated_at) + R"(,"stale":false,"quality":"current"})";
}

class ItemBuild : public ::testing::Test {
 protected:
  ItemBuild() {
    t.clock.set_wall_ms(kNow);
    serve_page("ahri");
  }
  void serve_page(const std::string& key, const std::string& page = kPage) {
    web.set_route("GET /lol/champions/" + key + "/build", {{"status", 200}, {"body", page}});
  }
  std::filesystem::path cache_file(const std::string& key) const {
    return t.app.data_dir() / "rift-loadouts" / (key + ".json");
  }
  void write_cache(const std::string& key, const std::string& text) {
    std::filesystem::create_directories(cache_file(key).parent_path());
    std::ofstream(cache_file(key), std::ios::binary) << text;
  }
  std::string read_cache(const std::string& key) const {
    std::ifstream in(cache_file(key), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string load(std::string_view key = "ahri", std::string_view lane = "MIDDLE") {
    auto r = load_item_build(t.app, key, lane);
    return r ? r->serialize() : "error: " + r.error();
  }

  testing::FakeWeb web;
  testing::EnvGuard allow_http{"VORN_WEB_ALLOW_HTTP", "1"};
  testing::EnvGuard site{"VORN_STATS_SITE_URL", web.base_url().c_str()};
  testing::TestApp t;
};

TEST_F(ItemBuild, FetchesWithTheThreeHeadersInOrderAndCachesTheBuild) {
  EXPECT_EQ(load(), kScraped);
  auto requests = web.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/lol/champions/ahri/build");
  std::vector<std::pair<std::string, std::string>> ours;
  for (const auto& [name, value] : requests[0].headers)
    if (name == "User-Agent" || name == "Accept-Language" || name == "Accept")
      ours.emplace_back(name, value);
  EXPECT_EQ(ours, (std::vector<std::pair<std::string, std::string>>{
                      {"User-Agent", "VORN/0.1 League companion"},
                      {"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.7"},
                      {"Accept", "text/html,application/xhtml+xml"}}));
  EXPECT_EQ(read_cache("ahri"), kScraped);

  // A fresh cache answers without the network.
  web.clear_requests();
  t.clock.set_wall_ms(kNow + kDay - 1);
  EXPECT_EQ(load(), kScraped);
  EXPECT_EQ(web.requests().size(), 0u);
}

TEST_F(ItemBuild, TheDayBoundaryAndFutureStampsOnTheInjectedClock) {
  struct Case {
    const char* name;
    std::int64_t updated_at;
    bool fetches;
  };
  const Case cases[] = {
      {"86,399,999 ms old: fresh", kNow - (kDay - 1), false},
      {"86,400,000 ms old: refreshed", kNow - kDay, true},
      {"written now: fresh", kNow, false},
      {"1 ms in the future: refreshed", kNow + 1, true},
      {"far in the future: refreshed", INT64_MAX, true},
      {"at the start of the range: refreshed", INT64_MIN, true},
  };
  for (const auto& c : cases) {
    write_cache("ahri", cache_record(c.updated_at));
    web.clear_requests();
    const std::string got = load();
    EXPECT_EQ(web.requests().size(), c.fetches ? 1u : 0u) << c.name;
    EXPECT_EQ(got, c.fetches ? kScraped : cache_record(c.updated_at)) << c.name;
  }
}

TEST_F(ItemBuild, AFailedRefreshServesTheCacheOfAnyAgeAsCached) {
  const std::string week_old = cache_record(kNow - 7 * kDay);
  const std::string served =
      R"({"starter":[1001],"boots":[],"core":[3089],"situational":[],"updatedAt":)" +
      std::to_string(kNow - 7 * kDay) + R"(,"stale":true,"quality":"cached"})";
  struct Case {
    const char* name;
    nlohmann::json answer;
  };
  const Case cases[] = {
      {"status 500", {{"status", 500}, {"body", "down"}}},
      {"cut body", {{"status", 200}, {"body", kPage}, {"cut_after_bytes", 10}}},
      {"page changed", {{"status", 200}, {"body", "<html>maintenance</html>"}}},
      {"over 32 MiB", {{"status", 200}, {"oversize", (32 << 20) + 1}}},
  };
  for (const auto& c : cases) {
    write_cache("ahri", week_old);
    web.set_route("GET /lol/champions/ahri/build", c.answer);
    EXPECT_EQ(load(), served) << c.name;
    EXPECT_EQ(read_cache("ahri"), week_old) << c.name << ": the file is left alone";
  }
  // A future stamp that fails to refresh is served the same way.
  write_cache("ahri", cache_record(kNow + kDay));
  web.set_route("GET /lol/champions/ahri/build", {{"status", 503}});
  EXPECT_EQ(load(), R"({"starter":[1001],"boots":[],"core":[3089],"situational":[],"updatedAt":)" +
                        std::to_string(kNow + kDay) + R"(,"stale":true,"quality":"cached"})");
}

TEST_F(ItemBuild, WithoutACacheTheFailureEndsWithFallback) {
  struct Case {
    const char* name;
    nlohmann::json answer;
    std::string want_start;
  };
  const Case cases[] = {
      {"status 500", {{"status", 500}}, "error: 装备推荐响应失败："},
      {"cut body",
       {{"status", 200}, {"body", kPage}, {"cut_after_bytes", 10}},
       "error: 装备推荐解析失败："},
      {"over 32 MiB", {{"status", 200}, {"oversize", (32 << 20) + 1}}, "error: 装备推荐解析失败："},
      {"page changed",
       {{"status", 200}, {"body", "<table></table>"}},
       "error: 装备推荐页面结构已变化; fallback"},
  };
  for (const auto& c : cases) {
    web.set_route("GET /lol/champions/ahri/build", c.answer);
    const std::string got = load();
    EXPECT_TRUE(got.starts_with(c.want_start)) << c.name << ": " << got;
    EXPECT_TRUE(got.ends_with("; fallback")) << c.name << ": " << got;
    EXPECT_FALSE(std::filesystem::exists(cache_file("ahri"))) << c.name;
  }
  web.stop();
  const std::string refused = load();
  EXPECT_TRUE(refused.starts_with("error: 装备推荐请求失败：")) << refused;
  EXPECT_TRUE(refused.ends_with("; fallback")) << refused;
}

TEST_F(ItemBuild, BrokenCacheFilesCountAsNoCache) {
  const std::string good = cache_record(kNow);
  const std::string broken[] = {
      good.substr(0, good.size() - 5),
      R"({"starter":[1001],"boots":[],"core":[3089],"situational":[],"updatedAt":1,"stale":false})",
      good + "trailing",
      "",
  };
  web.set_route("GET /lol/champions/ahri/build", {{"status", 500}});
  for (const auto& text : broken) {
    write_cache("ahri", text);
    const std::string got = load();
    EXPECT_TRUE(got.ends_with("; fallback")) << text << " -> " << got;
  }
}

TEST_F(ItemBuild, KeysAreCheckedBeforeAnyFileOrRequest) {
  for (const char* key : {"../x", "a/b", "a%2Fb", "", "   ", "kha'zix"}) {
    EXPECT_EQ(load(key), "error: 英雄英文标识不可用") << key;
  }
  EXPECT_EQ(load(std::string(41, 'a')), "error: 英雄英文标识不可用");
  EXPECT_EQ(web.requests().size(), 0u);

  serve_page("wukong");
  EXPECT_EQ(load(" MonkeyKing "), kScraped);
  EXPECT_EQ(web.requests().at(0).target, "/lol/champions/wukong/build");
  EXPECT_EQ(read_cache("wukong"), kScraped);
  EXPECT_FALSE(std::filesystem::exists(cache_file("monkeyking")));
}

TEST_F(ItemBuild, InvalidUtf8IsRepairedNotRefused) {
  web.add_fixture("bad.html", "\xff\xfe" + kPage + "\xe2\x82");
  web.set_route("GET /lol/champions/ahri/build", {{"status", 200}, {"body_file", "bad.html"}});
  EXPECT_EQ(load(), kScraped);
}

TEST_F(ItemBuild, AGoodBuildWhoseCacheWriteFailsFailsTheCall) {
  std::filesystem::create_directories(t.app.data_dir());
  std::ofstream(t.app.data_dir() / "rift-loadouts") << "a file where the folder goes";
  const std::string got = load();
  EXPECT_TRUE(got.starts_with("error: ")) << got;
  EXPECT_FALSE(got.ends_with("; fallback")) << got;
}

TEST_F(ItemBuild, UnsetOrInvalidSiteSettingIsAFailedRequestWithoutConnection) {
  for (const char* value : {static_cast<const char*>(nullptr), "ftp://x", "https://h/path"}) {
    testing::EnvGuard setting("VORN_STATS_SITE_URL", value);
    EXPECT_EQ(load(),
              "error: 装备推荐请求失败：statistics site not configured (VORN_STATS_SITE_URL); "
              "fallback");
  }
  EXPECT_EQ(web.requests().size(), 0u);
}

TEST_F(ItemBuild, RedirectsOnlyToTheConfiguredHost) {
  web.set_route("GET /moved", {{"status", 200}, {"body", kPage}});
  struct Case {
    const char* name;
    std::string location;
    bool followed;
  };
  // In this order: the followed redirect fills the cache, which answers from then on.
  const Case cases[] = {
      {"another host", "http://localhost:" + std::to_string(web.port()) + "/moved", false},
      {"the configured host", web.url("/moved"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    web.clear_requests();
    web.set_route("GET /lol/champions/ahri/build", {{"redirect", c.location}});
    const std::string got = load();
    EXPECT_EQ(web.count("GET", "/moved"), c.followed ? 1u : 0u);
    if (c.followed) {
      EXPECT_EQ(got, kScraped);
    } else {
      EXPECT_TRUE(got.starts_with("error: 装备推荐请求失败：")) << got;
      EXPECT_TRUE(got.ends_with("; fallback")) << got;
    }
  }
}

// While a refresh runs, a call with a cache answers at once from it, and a
// call without one waits for that refresh instead of fetching again.
TEST_F(ItemBuild, OneRefreshPerChampionAtATime) {
  web.set_route("GET /lol/champions/ahri/build",
                {{"status", 200}, {"body", kPage}, {"delay_ms", 600}});
  auto first = std::async(std::launch::async, [&] { return load(); });
  while (web.requests().empty()) std::this_thread::sleep_for(5ms);
  auto second = std::async(std::launch::async, [&] { return load(); });
  EXPECT_EQ(first.get(), kScraped);
  EXPECT_EQ(second.get(), kScraped);
  EXPECT_EQ(web.requests().size(), 1u);

  const std::string old = cache_record(kNow - 2 * kDay);
  write_cache("ahri", old);
  web.clear_requests();
  // The refresh's page is held until the second call has answered: a call
  // that waited for the refresh would wait until the transfer gives up, and
  // the refresh would then fail.
  web.set_route("GET /lol/champions/ahri/build",
                {{"status", 200}, {"body", kPage}, {"hold_until", "cached call answered"}});
  auto refreshing = std::async(std::launch::async, [&] { return load(); });
  while (web.requests().empty()) std::this_thread::sleep_for(5ms);
  const std::string cached = load();
  web.release("cached call answered");
  EXPECT_EQ(cached, R"({"starter":[1001],"boots":[],"core":[3089],"situational":[],"updatedAt":)" +
                        std::to_string(kNow - 2 * kDay) + R"(,"stale":true,"quality":"cached"})");
  EXPECT_EQ(refreshing.get(), kScraped);
  EXPECT_EQ(web.requests().size(), 1u);
}

// A stalled site: the transfer ends when the program stops, and the cache is
// served as after any failed refresh.
TEST_F(ItemBuild, AStalledSiteServesTheCache) {
  write_cache("ahri", cache_record(kNow - 2 * kDay));
  web.set_route("GET /lol/champions/ahri/build",
                {{"status", 200}, {"body", kPage}, {"stall_after_bytes", 20}});
  auto stopper = std::async(std::launch::async, [&] {
    while (web.requests().empty()) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(100ms);
    t.runtime.stop();
  });
  const std::string got = load();
  stopper.get();
  EXPECT_TRUE(got.find(R"("stale":true,"quality":"cached")") != std::string::npos) << got;
}

}  // namespace
}  // namespace vorn::lcu::loadouts
