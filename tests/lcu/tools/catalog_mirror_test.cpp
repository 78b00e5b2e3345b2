// The catalogue commands through the program's command table and through the
// built vorn-invoke, on the fake web server as the game-data mirror (plain
// http under the test switch); what was asked is read from its request log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "lcu/career_store.h"
#include "lcu/tools/asset_catalog.h"
#include "lcu/tools/catalog_fixtures.h"
#include "lcu/tools/champions.h"
#include "support/contract_app.h"
#include "support/env_guard.h"
#include "support/fake_web.h"
#include "support/files.h"
#include "support/invoke.h"
#include "util/clock.h"

namespace vorn::lcu::tools {
namespace {

namespace fs = std::filesystem;
using fixtures::kItems;
using fixtures::kScript;
using fixtures::kSummary;
using testing::EnvGuard;
using testing::FakeWeb;

// Sorted by name, lanes in the fixed lane order, SUPPORT shown as UTILITY.
const std::string kWantChampions =
    R"([{"id":22,"name":"艾希","alias":"Ashe","positions":["TOP","UTILITY"]},)"
    R"({"id":103,"name":"阿狸","alias":"Ahri","positions":["UTILITY"]}])";

std::string get(std::string_view path) {
  return "GET " + std::string(path);
}

// Sets the file's modification time `seconds` before now.
void age_file(const fs::path& path, std::int64_t seconds) {
  const std::int64_t at_ms = util::SystemClock::instance().wall_ms() - seconds * 1000;
  timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = at_ms / 1000;
  times[1].tv_nsec = (at_ms % 1000) * 1'000'000;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

constexpr std::int64_t kEightDays = 8 * 86'400;

class CatalogMirror : public ::testing::Test {
 protected:
  CatalogMirror() {
    web.set_route(get(kChampionSummaryPath), {{"body", kSummary}});
    web.set_route(get(kChampionStatisticsPath), {{"body", kScript}});
    web.set_route(get(catalog_kind(Catalog::Items).mirror_path), {{"body", kItems}});
  }

  fs::path data_file(const char* name) const { return app.t.app.data_dir() / name; }

  // Cache files get the real time as their modification time: the clock is
  // moved there before each call (a file newer than the clock is not fresh).
  host::Reply call(const std::string& cmd) {
    app.t.clock.set_wall_ms(util::SystemClock::instance().wall_ms());
    return app.call(cmd, nlohmann::json::object());
  }

  EnvGuard allow_http{"VORN_WEB_ALLOW_HTTP", "1"};
  FakeWeb web;
  EnvGuard mirror_url{"VORN_GAME_DATA_URL", web.base_url().c_str()};
  testing::ContractApp app;
};

TEST_F(CatalogMirror, ChampionsSortedWithLanesThenFromTheFreshCache) {
  auto first = call("list_champions");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, kWantChampions);
  EXPECT_EQ(web.count("GET", std::string(kChampionSummaryPath)), 1u);
  EXPECT_EQ(web.count("GET", std::string(kChampionStatisticsPath)), 1u);

  web.clear_requests();
  auto second = call("list_champions");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, kWantChampions);
  EXPECT_TRUE(web.requests().empty());
}

TEST_F(CatalogMirror, ErrorStatusFallsBackToTheOldCache) {
  ASSERT_TRUE(call("list_champions"));
  age_file(data_file(kChampionSummaryFile), kEightDays);
  web.set_route(get(kChampionSummaryPath), {{"status", 500}, {"body", "down"}});
  web.clear_requests();

  auto reply = call("list_champions");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, kWantChampions);
  EXPECT_EQ(web.count("GET", std::string(kChampionSummaryPath)), 1u);
}

// A body that cannot be read whole is not a failed request: the command ends
// with the fetch's text and neither the old cache nor the table is used.
TEST_F(CatalogMirror, BodyReadFailuresEndTheCommandWithoutFallback) {
  ASSERT_TRUE(call("list_champions"));
  const std::string cached = testing::read_text(data_file(kChampionSummaryFile));
  struct Case {
    const char* name;
    nlohmann::json answer;
    const char* want;  // the exact error text; nullptr: the transfer's own text
  };
  const Case cases[] = {
      {"cut mid-body", {{"body", kSummary}, {"cut_after_bytes", 20}}, nullptr},
      {"over 32 MiB, announced",
       {{"oversize", (32 << 20) + 1}},
       "announced body exceeds 33554432 bytes"},
      {"over 32 MiB, chunked",
       {{"oversize", (32 << 20) + 1}, {"chunked", true}},
       "response body exceeds 33554432 bytes"},
  };
  for (const auto& c : cases) {
    age_file(data_file(kChampionSummaryFile), kEightDays);
    web.set_route(get(kChampionSummaryPath), c.answer);
    web.clear_requests();
    auto reply = call("list_champions");
    ASSERT_FALSE(reply) << c.name << ": " << *reply;
    if (c.want) {
      EXPECT_EQ(reply.error(), c.want) << c.name;
    }
    EXPECT_FALSE(reply.error().empty()) << c.name;
    EXPECT_EQ(reply.error().find("champion data unavailable"), std::string::npos)
        << c.name << ": " << reply.error();
    EXPECT_EQ(web.count("GET", std::string(kChampionSummaryPath)), 1u) << c.name;
    EXPECT_EQ(testing::read_text(data_file(kChampionSummaryFile)), cached) << c.name;
  }
}

TEST_F(CatalogMirror, HttpBaseWithoutTheTestSwitchIsNeverContacted) {
  EnvGuard no_http{"VORN_WEB_ALLOW_HTTP", nullptr};
  auto reply = call("list_champions");
  ASSERT_FALSE(reply) << *reply;
  EXPECT_TRUE(reply.error().starts_with("champion data unavailable: ")) << reply.error();
  EXPECT_NE(reply.error().find("VORN_GAME_DATA_URL"), std::string::npos) << reply.error();
  EXPECT_TRUE(web.requests().empty());
  EXPECT_FALSE(fs::exists(data_file(kChampionSummaryFile)));
}

TEST_F(CatalogMirror, ItemsFromTheMirrorThenFromTheFreshFile) {
  const auto& items = catalog_kind(Catalog::Items);
  auto first = call("list_items");
  ASSERT_TRUE(first) << first.error();
  EXPECT_NE(first->find("长剑"), std::string::npos) << *first;
  EXPECT_EQ(web.count("GET", std::string(items.mirror_path)), 1u);
  EXPECT_TRUE(fs::exists(data_file(items.cache_file)));

  web.clear_requests();
  auto second = call("list_items");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, *first);
  EXPECT_TRUE(web.requests().empty());
  // The champion files are another command's.
  EXPECT_FALSE(fs::exists(data_file(kChampionSummaryFile)));
}

TEST(CatalogMirrorInvoke, ChampionsFromTheMirrorThenWithTheMirrorStopped) {
  FakeWeb web;
  web.set_route(get(kChampionSummaryPath), {{"body", kSummary}});
  web.set_route(get(kChampionStatisticsPath), {{"body", kScript}});
  testing::TempDir dir;
  const auto data = dir.path() / "data";
  const std::vector<std::string> env = {"VORN_GAME_DATA_URL=" + web.base_url(),
                                        "VORN_WEB_ALLOW_HTTP=1"};
  const std::vector<std::string> words = {"--data-dir", data.string(), "list_champions"};

  auto online = testing::run_vorn_invoke(words, env);
  ASSERT_EQ(online.exit_code, 0) << online.out;
  EXPECT_EQ(online.out, kWantChampions + "\n");
  EXPECT_EQ(web.count("GET", std::string(kChampionSummaryPath)), 1u);

  web.stop();
  auto fresh = testing::run_vorn_invoke(words, env);
  ASSERT_EQ(fresh.exit_code, 0) << fresh.out;
  EXPECT_EQ(fresh.out, kWantChampions + "\n");

  // An old summary: the refused connection falls back to it (the position file
  // is still fresh, so the lanes stay).
  age_file(data / kChampionSummaryFile, kEightDays);
  auto stopped = testing::run_vorn_invoke(words, env);
  ASSERT_EQ(stopped.exit_code, 0) << stopped.out;
  EXPECT_EQ(stopped.out, kWantChampions + "\n");
}

// The 15 s limit of a real mirror, shortened: a mirror that stalls before its
// answer is a failed request (the old cache serves), one that stalls in its
// body is a body that could not be read (the command ends).
TEST_F(CatalogMirror, AStallBeforeTheAnswerFallsBackAndAStallInTheBodyEndsTheCall) {
  auto store = career_store::CareerStore::open(app.t.app.data_dir());
  ASSERT_TRUE(store) << store.error();
  const auto& clock = util::SystemClock::instance();
  const auto load = [&] {
    CatalogCall catalog{app.t.app.data_dir(), clock,
                        mirror_from_env(std::chrono::milliseconds(300))};
    return load_asset_catalog(catalog, **store, Catalog::Items);
  };
  auto first = load();
  ASSERT_TRUE(first) << first.error();
  const fs::path cache = data_file(catalog_kind(Catalog::Items).cache_file);
  const std::string cached = testing::read_text(cache);
  const std::string path(catalog_kind(Catalog::Items).mirror_path);

  age_file(cache, kEightDays);
  // Had the answer been waited for, its other item would be the reply.
  web.set_route(get(path),
                {{"body", R"([{"id":1,"name":"新","iconPath":"/a.png"}])"}, {"delay_ms", 1500}});
  auto stalled = load();
  ASSERT_TRUE(stalled) << stalled.error();
  EXPECT_EQ(*stalled, *first);

  web.set_route(get(path), {{"body", kItems}, {"stall_after_bytes", 10}});
  auto cut = load();
  ASSERT_FALSE(cut) << "entries from a body that never ended";
  EXPECT_EQ(cut.error().find("asset catalog unavailable"), std::string::npos) << cut.error();
  EXPECT_EQ(testing::read_text(cache), cached);
}

}  // namespace
}  // namespace vorn::lcu::tools
