#include "lcu/ranked_rift/build_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "lcu/ranked_rift/ranked_fixtures.h"
#include "support/build_paths.h"
#include "support/env_guard.h"
#include "support/fake_web.h"
#include "support/files.h"
#include "support/test_app.h"

namespace vorn::lcu::ranked_rift {
namespace {

using namespace std::chrono_literals;
using testing::EnvGuard;
using testing::FakeWeb;

constexpr std::int64_t kNow = 1'750'000'000'000;
const std::string kRoute = "GET /zh-cn/lol/champions/ahri/build/mid?type=ranked";

struct RankedBuildCacheTest : ::testing::Test {
  EnvGuard http{"VORN_WEB_ALLOW_HTTP", "1"};
  FakeWeb web;
  testing::TempDir dir;
  util::ManualClock clock{kNow};

  RankedBuildCacheTest() {
    web.add_fixture("build.html", vorn::testing::ranked_fixture("build-ahri-mid.html"));
    web.set_route(kRoute, {{"body_file", "build.html"}});
  }
  RankedCall call(std::chrono::milliseconds timeout = 5s) {
    StatsSite site;
    site.base = web.base_url();
    site.image_base = "https://img.test";
    site.timeout = timeout;
    return RankedCall{dir.path(), clock, std::move(site)};
  }
  std::filesystem::path file() const { return dir.path() / "ranked-rift/build-ahri-mid.json"; }
  std::size_t page_requests() const {
    return web.count("GET", "/zh-cn/lol/champions/ahri/build/mid");
  }
  // A stored record dated `updated_at`.
  std::string store_old(std::int64_t updated_at) {
    RankedBuildCache old;
    old.position = "MIDDLE";
    old.patch = "14.1";
    old.updated_at = updated_at;
    const std::string bytes = serialize_build(old);
    std::filesystem::create_directories(file().parent_path());
    testing::write_text(file(), bytes);
    return bytes;
  }
};

TEST(RankedLanes, NormalizeAndSlug) {
  struct Case {
    const char* input;
    std::optional<std::string> lane;
    std::string_view slug;
  };
  const Case cases[] = {
      {" top ", "TOP", "top"},           {"Jug", "JUNGLE", "jungle"},
      {"adc", "BOTTOM", "adc"},          {"Bot", "BOTTOM", "adc"},
      {"bottom", "BOTTOM", "adc"},       {"Sup", "UTILITY", "support"},
      {"support", "UTILITY", "support"}, {"UTILITY", "UTILITY", "support"},
      {"MID", "MIDDLE", "mid"},          {"Middle", "MIDDLE", "mid"},
      {"jungler", std::nullopt, "mid"},  {"UTIL", std::nullopt, "mid"},
      {"", std::nullopt, "mid"},         {"   ", std::nullopt, "mid"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_position(std::string_view(c.input)), c.lane) << c.input;
    EXPECT_EQ(site_position_slug(std::string_view(c.input)), c.slug) << c.input;
  }
  EXPECT_EQ(normalize_position(std::nullopt), std::nullopt);
  EXPECT_EQ(site_position_slug(std::nullopt), "mid");
}

TEST_F(RankedBuildCacheTest, RefreshStoresTheRecordAndAFreshFileAsksNothing) {
  auto got = load_build(call(), "ahri", std::nullopt);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(testing::read_text(file()), vorn::testing::ranked_fixture("build-ahri-mid.json"));
  EXPECT_EQ(serialize_build(*got), vorn::testing::ranked_fixture("build-ahri-mid.json"));
  const auto requests = web.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/zh-cn/lol/champions/ahri/build/mid?type=ranked");
  std::vector<std::pair<std::string, std::string>> sent;
  for (const auto& [name, value] : requests[0].headers)
    if (name == "User-Agent" || name == "Accept-Language" || name == "Accept")
      sent.emplace_back(name, value);
  EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{
                      {"User-Agent", "VORN/0.1 League companion"},
                      {"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.7"},
                      {"Accept", "text/html,application/xhtml+xml"}}));

  clock.set_wall_ms(kNow + 60'000);
  auto again = load_build(call(), "ahri", "MIDDLE");
  ASSERT_TRUE(again);
  EXPECT_EQ(page_requests(), 1u);
  EXPECT_EQ(again->updated_at, kNow);
}

TEST_F(RankedBuildCacheTest, SixHourBoundaryAndFutureDates) {
  struct Case {
    const char* name;
    std::int64_t age_ms;
    bool refreshed;
  };
  const Case cases[] = {
      {"just under six hours", 21'599'999, false},
      {"six hours", 21'600'000, true},
      {"dated one ms in the future", -1, true},
      {"dated far in the future", -kNow, true},
  };
  for (const auto& c : cases) {
    web.clear_requests();
    store_old(kNow - c.age_ms);
    auto got = load_build(call(), "ahri", "mid");
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(page_requests(), c.refreshed ? 1u : 0u) << c.name;
    EXPECT_EQ(got->updated_at, c.refreshed ? kNow : kNow - c.age_ms) << c.name;
    EXPECT_FALSE(got->stale) << c.name;
  }
}

TEST_F(RankedBuildCacheTest, FailedRefreshServesTheOldRecordStale) {
  const std::string body = vorn::testing::ranked_fixture("build-ahri-mid.html");
  struct Case {
    const char* name;
    nlohmann::json answer;
    std::string error_prefix;
    std::chrono::milliseconds timeout = 5s;
  };
  const Case cases[] = {
      {"500", {{"status", 500}}, "推荐数据响应失败："},
      {"stall", {{"body", body}, {"stall_after_bytes", 100}}, "推荐数据解析失败：", 300ms},
      {"cut body", {{"body", body}, {"cut_after_bytes", 100}}, "推荐数据解析失败："},
      {"over 32 MiB", {{"oversize", (32 << 20) + 1}}, "推荐数据解析失败："},
      {"no rune data", {{"body", "<html></html>"}}, "符文推荐数据结构已变化"},
      {"no item data",
       {{"body", "self.__next_f.push([1," +
                     nlohmann::json(
                         "1:{\"data\":{\"rune_pages\":[{\"importClientData\":{\"selectedPerkIds\":"
                         "[1,2,3,4,5,6,7,8,9]}}]}}\n")
                         .dump() +
                     "])"}},
       "装备推荐数据结构已变化"},
  };
  for (const auto& c : cases) {
    web.set_route(kRoute, c.answer);
    std::filesystem::remove(file());
    auto none = load_build(call(c.timeout), "ahri", "mid");
    ASSERT_FALSE(none) << c.name;
    EXPECT_TRUE(none.error().starts_with(c.error_prefix)) << c.name << ": " << none.error();

    const std::string old = store_old(1);  // any age
    auto got = load_build(call(c.timeout), "ahri", "mid");
    ASSERT_TRUE(got) << c.name;
    EXPECT_TRUE(got->stale) << c.name;
    EXPECT_EQ(got->patch, "14.1") << c.name;
    EXPECT_EQ(testing::read_text(file()), old) << c.name;  // the file keeps stale false
  }
}

TEST_F(RankedBuildCacheTest, UnreadableFilesCountAsNoCache) {
  web.set_route(kRoute, {{"status", 503}});
  RankedBuildCache old;
  old.updated_at = kNow;
  const std::string good = serialize_build(old);
  auto without = [&](const std::string& key) {
    auto j = nlohmann::ordered_json::parse(good);
    j["summary"].erase(key);
    return j.dump();
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() - 5)},
      {"missing a key at depth", without("banRate")},
      {"null position", std::string(good).replace(good.find("\"\""), 2, "null")},
      {"trailing text", good + "x"},
      {"duplicate key", "{\"stale\":false," + good.substr(1)},
      {"updatedAt not an integer", std::string(good).replace(good.find(std::to_string(kNow)),
                                                             std::to_string(kNow).size(), "1.5")},
  };
  std::filesystem::create_directories(file().parent_path());
  for (const auto& c : cases) {
    testing::write_text(file(), c.bytes);
    auto got = load_build(call(), "ahri", "mid");
    ASSERT_FALSE(got) << c.name;  // no stale record offered
    EXPECT_TRUE(got.error().starts_with("推荐数据响应失败：")) << c.name;
  }
  // Extra keys are read over.
  auto extra = nlohmann::ordered_json::parse(good);
  extra["itemBuild"]["later"] = {1, 2};
  testing::write_text(file(), extra.dump());
  EXPECT_TRUE(load_build(call(), "ahri", "mid"));
}

TEST_F(RankedBuildCacheTest, AWriteFailureFailsTheCall) {
  std::filesystem::create_directories(file());  // a folder where the file belongs
  auto got = load_build(call(), "ahri", "mid");
  ASSERT_FALSE(got);
  EXPECT_FALSE(got.error().starts_with("推荐数据"));
}

TEST_F(RankedBuildCacheTest, OneRefreshPerFileAtATime) {
  web.set_route(kRoute, {{"body_file", "build.html"}, {"delay_ms", 400}});
  std::vector<std::future<Result<RankedBuildCache>>> calls;
  for (int i = 0; i < 20; ++i)
    calls.push_back(
        std::async(std::launch::async, [&] { return load_build(call(), "ahri", "mid"); }));
  for (auto& f : calls) {
    auto got = f.get();
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->updated_at, kNow);
  }
  EXPECT_EQ(page_requests(), 1u);

  // With an old record, a call that finds a refresh under way answers at once,
  // stale: the page is held until that call has answered.
  web.clear_requests();
  store_old(1);
  web.set_route(kRoute, {{"body_file", "build.html"}, {"hold_until", "follower answered"}});
  auto leader = std::async(std::launch::async, [&] { return load_build(call(), "ahri", "mid"); });
  for (int i = 0; i < 2000 && page_requests() == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(page_requests(), 1u);
  auto follower = load_build(call(), "ahri", "mid");
  web.release("follower answered");
  ASSERT_TRUE(follower);
  EXPECT_TRUE(follower->stale);
  auto led = leader.get();
  ASSERT_TRUE(led);
  EXPECT_FALSE(led->stale);
  EXPECT_EQ(page_requests(), 1u);
}

TEST(RankedSite, NotConfiguredConnectsNowhere) {
  EnvGuard unset("VORN_STATS_SITE_URL", nullptr);
  const auto site = stats_site_from_env();
  auto got = fetch_page(site, "/x");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "推荐数据请求失败：statistics site not configured (VORN_STATS_SITE_URL)");
}

TEST(RankedSite, StatusAndLossyBody) {
  EnvGuard http("VORN_WEB_ALLOW_HTTP", "1");
  FakeWeb web;
  web.set_route("GET /gone", {{"status", 404}});
  web.add_fixture("bad.html",
                  "a\xFF"
                  "b");
  web.set_route("GET /bad", {{"body_file", "bad.html"}});
  StatsSite site;
  site.base = web.base_url();
  auto gone = fetch_page(site, "/gone");
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().starts_with("推荐数据响应失败：")) << gone.error();
  EXPECT_EQ(fetch_page(site, "/bad").value_or(""),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(RankedSite, RedirectsOnlyToTheConfiguredHost) {
  EnvGuard http("VORN_WEB_ALLOW_HTTP", "1");
  FakeWeb web;
  web.set_route("GET /target", {{"body", "moved page"}});
  struct Case {
    const char* name;
    std::string location;
    Result<std::string> want;
    std::size_t target_requests;
  };
  const Case cases[] = {
      {"the configured host", web.url("/target"), "moved page", 1},
      {"another host", "http://localhost:" + std::to_string(web.port()) + "/target",
       std::unexpected("推荐数据请求失败："), 0},
  };
  StatsSite site;
  site.base = web.base_url();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    web.clear_requests();
    web.set_route("GET /moved", {{"redirect", c.location}});
    auto got = fetch_page(site, "/moved");
    if (c.want) {
      EXPECT_EQ(got, c.want);
    } else {
      ASSERT_FALSE(got);
      EXPECT_TRUE(got.error().starts_with(c.want.error())) << got.error();
    }
    EXPECT_EQ(web.count("GET", "/target"), c.target_requests);
  }
}

}  // namespace
}  // namespace vorn::lcu::ranked_rift
