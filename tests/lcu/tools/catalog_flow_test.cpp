// list_champions and load_asset_catalog over an in-test mirror: the freshness
// rule on real files, the fallbacks, what is cached and what is logged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <atomic>
#include <future>
#include <map>
#include <thread>

#include "lcu/career_store_fixture.h"
#include "lcu/tools/asset_catalog.h"
#include "lcu/tools/cache_file.h"
#include "lcu/tools/catalog_fixtures.h"
#include "lcu/tools/champion_list.h"
#include "support/deep_json.h"
#include "support/fake_lcu.h"
#include "support/files.h"
#include "support/test_app.h"

namespace vorn::lcu::tools {
namespace {

namespace fs = std::filesystem;
using career_store::CareerStore;
using fixtures::kItems;
using fixtures::kScript;
using fixtures::kSpells;
using fixtures::kSummary;

constexpr const char* kBase = "https://mirror.test";
const std::string kIcons =
    std::string(kBase) + "/latest/plugins/rcp-be-lol-game-data/global/default/";

web::FetchError refused() {
  return {web::Failure::Request, "connection refused"};
}

class CatalogFlow : public ::testing::Test {
 protected:
  CatalogFlow() {
    // Files get the real time as their modification time: the clock starts there.
    clock.set_wall_ms(util::SystemClock::instance().wall_ms());
    answers[std::string(kChampionSummaryPath)] = kSummary;
    answers[std::string(kChampionStatisticsPath)] = kScript;
    answers[std::string(catalog_kind(Catalog::Items).mirror_path)] = kItems;
    answers[std::string(catalog_kind(Catalog::SummonerSpells).mirror_path)] = kSpells;
  }

  CatalogCall call() {
    Mirror m{base, [this](const std::string& url) -> MirrorResult {
               asked.push_back(url.substr(std::string(kBase).size()));
               if (!mirror_up) return std::unexpected(refused());
               auto it = answers.find(asked.back());
               if (it == answers.end())
                 return std::unexpected(web::FetchError{web::Failure::Status, "HTTP status 404"});
               return it->second;
             }};
    return CatalogCall{dir.path(), clock, std::move(m)};
  }

  fs::path file(const char* name) const { return dir.path() / name; }

  // Sets the file's modification time `seconds` before the clock (negative: after).
  void set_age(const fs::path& path, std::int64_t seconds) {
    const std::int64_t at_ms = clock.wall_ms() - seconds * 1000;
    timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = at_ms / 1000;
    times[1].tv_nsec = (at_ms % 1000) * 1'000'000;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  std::size_t asked_for(std::string_view path) const {
    return std::count(asked.begin(), asked.end(), std::string(path));
  }

  std::int64_t updated_at(const char* table) {
    auto db = career_store::raw_connection(dir.path());
    return career_store::count(db, fmt::format("SELECT MIN(updated_at) FROM {}", table).c_str());
  }

  testing::LogCapture log;
  testing::TempDir dir;
  util::ManualClock clock;
  std::shared_ptr<CareerStore> store = *CareerStore::open(dir.path(), clock);
  Result<std::string> base = std::string(kBase);
  std::map<std::string, std::string> answers;
  bool mirror_up = true;
  std::vector<std::string> asked;
};

const std::vector<ChampionEntry> kWantChampions = {
    {22, "艾希", "Ashe", {"TOP", "UTILITY"}},
    {103, "阿狸", "Ahri", {"UTILITY"}},
};

TEST_F(CatalogFlow, DownloadsCachesAndStoresTheChampions) {
  auto entries = list_champions(call(), *store);
  ASSERT_TRUE(entries) << entries.error();
  EXPECT_EQ(*entries, kWantChampions);
  // The document as parsed, compact, keys sorted; the payload as extracted.
  EXPECT_EQ(
      testing::read_text(file(kChampionSummaryFile)),
      R"([{"alias":"Ahri","id":103,"name":"阿狸"},{"alias":"Ashe","id":22,"name":"艾希"},{"id":0}])");
  EXPECT_EQ(testing::read_text(file(kChampionPositionsFile)),
            R"({"TOP":{"22":0.1},"SUPPORT":{"22":0.2,"103":0.4}})");
  EXPECT_EQ(store->list_champions(),
            (std::vector<career_store::ChampionRow>{{22, "艾希"}, {103, "阿狸"}}));
  EXPECT_EQ(updated_at("champions"), clock.wall_ms());
}

TEST_F(CatalogFlow, FreshnessOfBothFiles) {
  ASSERT_TRUE(list_champions(call(), *store));
  struct Case {
    const char* name;
    std::int64_t age_seconds;
    bool downloads;
  };
  const Case cases[] = {
      {"just written", 0, false},
      {"604,799 s", 604'799, false},
      {"604,800 s", 604'800, true},
      {"a year", 31'536'000, true},
      {"one second in the future", -1, true},
  };
  for (const auto& c : cases) {
    for (const char* f : {kChampionSummaryFile, kChampionPositionsFile})
      set_age(file(f), c.age_seconds);
    asked.clear();
    auto entries = list_champions(call(), *store);
    ASSERT_TRUE(entries) << c.name;
    EXPECT_EQ(*entries, kWantChampions) << c.name;
    EXPECT_EQ(asked.size(), c.downloads ? 2u : 0u) << c.name;
  }
}

TEST_F(CatalogFlow, MirrorDownUsesTheOldCacheThenTheTable) {
  ASSERT_TRUE(list_champions(call(), *store));
  set_age(file(kChampionSummaryFile), 90 * 86'400);
  set_age(file(kChampionPositionsFile), 90 * 86'400);
  mirror_up = false;

  auto old = list_champions(call(), *store);
  ASSERT_TRUE(old) << old.error();
  // The old position file is never a fallback.
  EXPECT_EQ(*old,
            (std::vector<ChampionEntry>{{22, "艾希", "Ashe", {}}, {103, "阿狸", "Ahri", {}}}));
  EXPECT_TRUE(log.contains("WARN VORN: using cached champion data: connection refused"));
  // The same outage: its one warning is written already.
  EXPECT_TRUE(log.contains("DEBUG VORN: champion position data unavailable: connection refused"));

  fs::remove(file(kChampionSummaryFile));
  clock.advance(std::chrono::hours(1));
  auto table = list_champions(call(), *store);
  ASSERT_TRUE(table) << table.error();
  EXPECT_EQ(*table, (std::vector<ChampionEntry>{{22, "艾希", "", {}}, {103, "阿狸", "", {}}}));
  EXPECT_EQ(updated_at("champions"), clock.wall_ms()) << "rewritten from the table too";

  fs::create_directories(dir.path() / "other");
  auto empty_store = CareerStore::open(dir.path() / "other", clock);
  ASSERT_TRUE(empty_store) << empty_store.error();
  EXPECT_EQ(list_champions(call(), **empty_store),
            std::unexpected(std::string("champion data unavailable: connection refused")));
}

TEST_F(CatalogFlow, AnswersThatAreNoSummaryEndTheCommandWithoutFallback) {
  ASSERT_TRUE(list_champions(call(), *store));
  set_age(file(kChampionSummaryFile), 604'800);
  const std::string cached = testing::read_text(file(kChampionSummaryFile));

  answers[std::string(kChampionSummaryPath)] = "<html>busy</html>";
  auto not_json = list_champions(call(), *store);
  ASSERT_FALSE(not_json);
  EXPECT_TRUE(not_json.error().starts_with("[json.exception.parse_error")) << not_json.error();

  answers[std::string(kChampionSummaryPath)] = R"({"data":[]})";
  EXPECT_EQ(list_champions(call(), *store), std::unexpected(std::string("champion list invalid")));
  EXPECT_EQ(testing::read_text(file(kChampionSummaryFile)), cached);

  // An array without one valid element: an empty reply, cached for a week.
  answers[std::string(kChampionSummaryPath)] = R"([{"id":"1"}])";
  EXPECT_EQ(list_champions(call(), *store), std::vector<ChampionEntry>{});
  set_age(file(kChampionSummaryFile), 60);
  asked.clear();
  EXPECT_EQ(list_champions(call(), *store), std::vector<ChampionEntry>{});
  EXPECT_EQ(asked_for(kChampionSummaryPath), 0u);
}

TEST_F(CatalogFlow, ClientAndBodyFailuresOfTheSummaryEndTheCommand) {
  ASSERT_TRUE(list_champions(call(), *store));
  set_age(file(kChampionSummaryFile), 604'800);
  struct Case {
    web::Failure kind;
    std::string text;
  };
  for (const auto& c : {Case{web::Failure::Client, "client build failed"},
                        Case{web::Failure::Body, "body larger than 33554432 bytes"}}) {
    Mirror m{std::string(kBase), [&](const std::string&) -> MirrorResult {
               return std::unexpected(web::FetchError{c.kind, c.text});
             }};
    EXPECT_EQ(list_champions(CatalogCall{dir.path(), clock, m}, *store), std::unexpected(c.text));
  }
  EXPECT_FALSE(log.contains("using cached champion data"));
}

TEST_F(CatalogFlow, ABadPayloadIsNeverCached) {
  struct Case {
    const char* name;
    std::string script;
    std::string want_warning;
  };
  const Case cases[] = {
      {"no payload", "var x = 1;", "champion position payload missing"},
      {"unfinished", "JSON.parse('{\"TOP\":{}}", "champion position payload incomplete"},
      {"a string rate", "JSON.parse('{\"TOP\":{\"22\":\"0.1\"}}')",
       "champion position payload invalid"},
  };
  for (const auto& c : cases) {
    answers[std::string(kChampionStatisticsPath)] = c.script;
    fs::remove(file(kChampionPositionsFile));
    auto entries = list_champions(call(), *store);
    ASSERT_TRUE(entries) << c.name;
    for (const auto& e : *entries) EXPECT_TRUE(e.positions.empty()) << c.name;
    EXPECT_TRUE(log.contains("WARN VORN: champion position data unavailable: " + c.want_warning))
        << c.name;
    EXPECT_FALSE(fs::exists(file(kChampionPositionsFile))) << c.name;
  }
  // The next call asks again instead of living with the bad script for a week.
  asked.clear();
  answers[std::string(kChampionStatisticsPath)] = kScript;
  EXPECT_EQ(list_champions(call(), *store), kWantChampions);
  EXPECT_EQ(asked_for(kChampionStatisticsPath), 1u);
}

TEST_F(CatalogFlow, InvalidUtf8InTheScriptCostsOnlyItsOwnKey) {
  answers[std::string(kChampionStatisticsPath)] = "JSON.parse('{\"TOP\":{\"22\":1,\"1\xff\":1}}')";
  auto entries = list_champions(call(), *store);
  ASSERT_TRUE(entries) << entries.error();
  EXPECT_EQ(entries->at(0).positions, std::vector<std::string>{"TOP"});
  EXPECT_EQ(testing::read_text(file(kChampionPositionsFile)),
            "{\"TOP\":{\"22\":1,\"1\xef\xbf\xbd\":1}}");
}

TEST_F(CatalogFlow, FreshFilesThatCannotBeReadAreDownloadedAgain) {
  struct Case {
    const char* name;
    std::string content;
    std::string positions;  // "{}" is a valid payload, so the object case has its own
  };
  const Case cases[] = {
      {"truncated", "[{\"id\":22,", "{\"TOP\":{"},
      {"binary", std::string("\x89PNG\x00\x01", 6), std::string("\x89PNG\x00\x01", 6)},
      {"wrong shapes", "{}", "[]"},
  };
  for (const auto& c : cases) {
    testing::write_text(file(kChampionSummaryFile), c.content);
    testing::write_text(file(kChampionPositionsFile), c.positions);
    set_age(file(kChampionSummaryFile), 60);
    set_age(file(kChampionPositionsFile), 60);
    asked.clear();
    mirror_up = true;
    EXPECT_EQ(list_champions(call(), *store), kWantChampions) << c.name;
    EXPECT_EQ(asked.size(), 2u) << c.name;

    // With the mirror down as well, the table serves.
    testing::write_text(file(kChampionSummaryFile), c.content);
    set_age(file(kChampionSummaryFile), 60);
    mirror_up = false;
    auto table = list_champions(call(), *store);
    ASSERT_TRUE(table) << c.name;
    EXPECT_EQ(table->size(), 2u) << c.name;
  }
}

TEST_F(CatalogFlow, AnInvalidSettingIsAFailedRequestWithoutAConnection) {
  base = std::unexpected(std::string("VORN_GAME_DATA_URL must be an https address"));
  EXPECT_EQ(list_champions(call(), *store),
            std::unexpected(std::string(
                "champion data unavailable: VORN_GAME_DATA_URL must be an https address")));
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(log.contains(
      "no champion data: VORN_GAME_DATA_URL must be an https address; no cache file and no "
      "champions in the career database"));
  EXPECT_FALSE(log.contains("using cached champion data"));
}

// With the mirror down, the line names what answered: the old cache file,
// the champions table, or nothing (a first start without either). The calls
// are one outage: the first line is its warning, the others are debug.
TEST_F(CatalogFlow, TheMirrorsFailureLogSaysWhatAnswered) {
  ASSERT_TRUE(list_champions(call(), *store));
  set_age(file(kChampionSummaryFile), 90 * 86'400);
  mirror_up = false;
  fs::create_directories(dir.path() / "empty");
  auto empty_store = CareerStore::open(dir.path() / "empty", clock);
  ASSERT_TRUE(empty_store) << empty_store.error();
  struct Case {
    const char* name;
    bool cache_file;
    CareerStore* table;
    std::string want;
  };
  const Case cases[] = {
      {"the old cache file", true, store.get(),
       "WARN VORN: using cached champion data: connection refused"},
      {"the table", false, store.get(),
       "DEBUG VORN: using the champion names of the career database: connection refused"},
      {"nothing", false, empty_store->get(),
       "DEBUG VORN: no champion data: connection refused; no cache file and no champions in the "
       "career database"},
  };
  const std::string summary = testing::read_text(file(kChampionSummaryFile));
  for (const auto& c : cases) {
    if (c.cache_file) {
      testing::write_text(file(kChampionSummaryFile), summary);
      set_age(file(kChampionSummaryFile), 90 * 86'400);
    } else {
      fs::remove(file(kChampionSummaryFile));
    }
    const auto before = log.lines().size();
    (void)list_champions(call(), *c.table);
    const auto lines = log.lines();
    std::vector<std::string> said;
    for (auto it = lines.begin() + before; it != lines.end(); ++it)
      if (it->find("position") == std::string::npos) said.push_back(*it);
    EXPECT_EQ(said, std::vector<std::string>{c.want}) << c.name;
  }
}

// The pages ask for the list again while the mirror is down: an outage is one
// warning however many calls it spans, with or without an old copy to answer,
// and one info line when the mirror answers again; a later outage warns again.
TEST_F(CatalogFlow, OneWarningPerOutageOfTheMirror) {
  const auto count = [&](std::string_view prefix) {
    const auto lines = log.lines();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.starts_with(prefix); });
  };
  const std::string kAgain = "INFO VORN: the game-data mirror answers the champion list again";
  struct Case {
    const char* name;
    bool old_copy;  // the cache files of an earlier download, 90 days old
    bool answers;   // what the calls get
  };
  const Case cases[] = {
      {"a first start, nothing cached", false, false},
      {"an old copy answers", true, true},
  };
  for (const auto& c : cases) {
    testing::TempDir home;
    auto own = CareerStore::open(home.path(), clock);
    ASSERT_TRUE(own) << own.error();
    CatalogCall up = call();
    up.data_dir = home.path();
    if (c.old_copy) {
      ASSERT_TRUE(list_champions(up, **own)) << c.name;
      for (const char* f : {kChampionSummaryFile, kChampionPositionsFile})
        set_age(home.path() / f, 90 * 86'400);
    }
    const auto warnings = count("WARN");
    const auto agains = count(kAgain);
    mirror_up = false;
    for (int retry = 0; retry < 8; ++retry) {
      clock.advance(std::chrono::seconds(30));
      CatalogCall down = call();
      down.data_dir = home.path();
      EXPECT_EQ(list_champions(down, **own).has_value(), c.answers) << c.name << " " << retry;
    }
    EXPECT_EQ(count("WARN") - warnings, 1) << c.name;
    EXPECT_EQ(count(kAgain) - agains, 0) << c.name;

    mirror_up = true;
    for (int call_after = 0; call_after < 2; ++call_after)
      ASSERT_TRUE(list_champions(up, **own)) << c.name;
    EXPECT_EQ(count(kAgain) - agains, 1) << c.name << ": once, when it answers again";

    for (const char* f : {kChampionSummaryFile, kChampionPositionsFile})
      set_age(home.path() / f, 90 * 86'400);
    mirror_up = false;
    CatalogCall down = call();
    down.data_dir = home.path();
    (void)list_champions(down, **own);
    EXPECT_EQ(count("WARN") - warnings, 2) << c.name << ": the next outage warns again";
    mirror_up = true;
    ASSERT_TRUE(list_champions(up, **own));
  }
}

// Two parts of a page that ask at once share one failed download: one warning.
TEST_F(CatalogFlow, TwoCallsSharingAFailedDownloadWarnOnce) {
  std::promise<void> entered;
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<int> requests{0};
  Mirror held{base, [&](const std::string&) -> MirrorResult {
                if (++requests == 1) entered.set_value();
                released.wait();
                return std::unexpected(refused());
              }};
  const CatalogCall slow{dir.path(), clock, held};
  const std::string key = file(kChampionSummaryFile).string();
  auto first = std::async(std::launch::async, [&] { return list_champions(slow, *store); });
  entered.get_future().wait();
  auto second = std::async(std::launch::async, [&] { return list_champions(slow, *store); });
  while (catalog_downloads<std::vector<ChampionEntry>>().waiting(key) != 1)
    std::this_thread::yield();
  release.set_value();
  const auto no_data =
      std::unexpected(std::string("champion data unavailable: connection refused"));
  EXPECT_EQ(first.get(), no_data);
  EXPECT_EQ(second.get(), no_data);
  EXPECT_EQ(requests.load(), 1);
  const auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("WARN"); }),
            1)
      << fmt::format("{}", fmt::join(lines, "\n"));
}

TEST_F(CatalogFlow, ATableThatCannotBeWrittenOnlyWarns) {
  auto db = career_store::raw_connection(dir.path());
  ASSERT_TRUE(db.exec("DROP TABLE champions"));
  auto entries = list_champions(call(), *store);
  ASSERT_TRUE(entries) << entries.error();
  EXPECT_EQ(*entries, kWantChampions);
  EXPECT_TRUE(log.contains("WARN VORN: champion database write failed: "));
}

TEST_F(CatalogFlow, CacheWriteFailuresOnlyWarn) {
  // A folder where the cache files should be: the renames fail.
  fs::create_directories(file(kChampionSummaryFile) / "x");
  fs::create_directories(file(kChampionPositionsFile) / "x");
  EXPECT_EQ(list_champions(call(), *store), kWantChampions);
  EXPECT_TRUE(log.contains("WARN VORN: champion cache write failed: "));
  EXPECT_TRUE(log.contains("WARN VORN: champion position cache write failed: "));
}

TEST_F(CatalogFlow, ItemsAndSpellsTravelTheSameRoadsApart) {
  auto items = load_asset_catalog(call(), *store, Catalog::Items);
  ASSERT_TRUE(items) << items.error();
  EXPECT_EQ(*items,
            (std::vector<CatalogEntry>{{1036, "长剑", kIcons + "assets/items/icons2d/1036.png"}}));
  EXPECT_TRUE(fs::exists(file("items-zh_cn.json")));
  EXPECT_FALSE(fs::exists(file("summoner-spells-zh_cn.json")));
  EXPECT_EQ(
      testing::read_text(file("items-zh_cn.json")),
      R"([{"iconPath":"/lol-game-data/assets/ASSETS/Items/Icons2D/1036.png","id":1036,"name":"长剑"}])");
  EXPECT_TRUE(store->list_catalog_rows(Catalog::SummonerSpells)->empty());
  EXPECT_EQ(asked, std::vector<std::string>{std::string(catalog_kind(Catalog::Items).mirror_path)});

  // Fresh: no request, written to the table again.
  asked.clear();
  clock.advance(std::chrono::minutes(5));
  EXPECT_EQ(load_asset_catalog(call(), *store, Catalog::Items), items);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(updated_at("items"), clock.wall_ms());

  auto spells = load_asset_catalog(call(), *store, Catalog::SummonerSpells);
  ASSERT_TRUE(spells);
  EXPECT_EQ(*spells,
            (std::vector<CatalogEntry>{{4, "闪现", kIcons + "data/spells/icons2d/flash.png"}}));
  EXPECT_EQ(store->list_catalog_rows(Catalog::Items)->size(), 1u);
  EXPECT_EQ(store->list_catalog_rows(Catalog::SummonerSpells)->size(), 1u);
}

TEST_F(CatalogFlow, AssetCatalogFallbacks) {
  ASSERT_TRUE(load_asset_catalog(call(), *store, Catalog::Items));
  mirror_up = false;
  set_age(file("items-zh_cn.json"), 604'800);
  EXPECT_EQ(load_asset_catalog(call(), *store, Catalog::Items)->size(), 1u);
  EXPECT_TRUE(log.contains("WARN VORN: using cached asset catalog: connection refused"));

  fs::remove(file("items-zh_cn.json"));
  clock.advance(std::chrono::hours(2));
  auto table = load_asset_catalog(call(), *store, Catalog::Items);
  ASSERT_TRUE(table) << table.error();
  EXPECT_EQ(*table,
            (std::vector<CatalogEntry>{{1036, "长剑", kIcons + "assets/items/icons2d/1036.png"}}));
  EXPECT_EQ(updated_at("items"), clock.wall_ms());

  EXPECT_EQ(load_asset_catalog(call(), *store, Catalog::SummonerSpells),
            std::unexpected(std::string("asset catalog unavailable: connection refused")));

  // A fresh cache holding an object is downloaded again (and, the mirror down, the table serves).
  testing::write_text(file("items-zh_cn.json"), "{}");
  asked.clear();
  EXPECT_EQ(load_asset_catalog(call(), *store, Catalog::Items)->size(), 1u);
  EXPECT_EQ(asked.size(), 1u);

  mirror_up = true;
  answers[std::string(catalog_kind(Catalog::Items).mirror_path)] = "{}";
  EXPECT_EQ(load_asset_catalog(call(), *store, Catalog::Items),
            std::unexpected(std::string("asset catalog invalid")));
  answers[std::string(catalog_kind(Catalog::Items).mirror_path)] = "nope";
  EXPECT_FALSE(load_asset_catalog(call(), *store, Catalog::Items));
}

// Two pages that ask at once while the file is not fresh: the first call's
// request is held at the mirror until the second waits for it; one request
// serves both, each gets the entries and writes its table.
TEST_F(CatalogFlow, TwoCallsAtOnceShareOneDownload) {
  std::promise<void> entered;
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<int> requests{0};
  Mirror held{base, [&](const std::string& url) -> MirrorResult {
                if (++requests == 1) entered.set_value();
                released.wait();
                return answers.at(url.substr(std::string(kBase).size()));
              }};
  const CatalogCall slow{dir.path(), clock, held};
  const std::string key = file(catalog_kind(Catalog::Items).cache_file).string();

  auto first = std::async(std::launch::async,
                          [&] { return load_asset_catalog(slow, *store, Catalog::Items); });
  entered.get_future().wait();
  auto second = std::async(std::launch::async,
                           [&] { return load_asset_catalog(slow, *store, Catalog::Items); });
  while (catalog_downloads<std::vector<CatalogEntry>>().waiting(key) != 1)
    std::this_thread::yield();
  release.set_value();

  const auto a = first.get();
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(second.get(), a);
  EXPECT_EQ(a->size(), 1u);
  EXPECT_EQ(requests.load(), 1);
  EXPECT_EQ(store->list_catalog_rows(Catalog::Items)->size(), 1u);
}

// The mirror's documents and the cache files are read up to 127 levels of
// nesting. Deeper ones (those the flat reader leaves to nlohmann as well) are
// unreadable: an answer ends the command with its text and is never cached,
// a fresh file is downloaded again.
TEST_F(CatalogFlow, DocumentsNested128LevelsOrMoreAreUnreadable) {
  const std::string items_path(catalog_kind(Catalog::Items).mirror_path);
  const fs::path items_file = file(catalog_kind(Catalog::Items).cache_file);
  const auto too_deep =
      std::unexpected(std::string("recursion limit exceeded at line 1 column 128"));
  for (const std::size_t levels : {std::size_t{128}, std::size_t{10'000}, testing::kDeep}) {
    SCOPED_TRACE(levels);
    const std::string deep = testing::nested_arrays(levels);
    fs::remove(items_file);
    fs::remove(file(kChampionSummaryFile));
    answers[items_path] = deep;
    answers[std::string(kChampionSummaryPath)] = deep;
    EXPECT_EQ(load_asset_catalog(call(), *store, Catalog::Items), too_deep);
    EXPECT_FALSE(fs::exists(items_file));
    EXPECT_EQ(list_champions(call(), *store), too_deep);
    EXPECT_FALSE(fs::exists(file(kChampionSummaryFile)));

    // A fresh cache that deep: the mirror's document replaces it.
    answers[items_path] = kItems;
    testing::write_text(items_file, deep);
    set_age(items_file, 60);
    asked.clear();
    auto items = load_asset_catalog(call(), *store, Catalog::Items);
    ASSERT_TRUE(items) << items.error();
    EXPECT_EQ(items->size(), 1u);
    EXPECT_EQ(asked_for(items_path), 1u);
  }
  answers[items_path] = testing::nested_arrays(127);
  fs::remove(items_file);
  EXPECT_EQ(load_asset_catalog(call(), *store, Catalog::Items), std::vector<CatalogEntry>{});
}

}  // namespace
}  // namespace vorn::lcu::tools
