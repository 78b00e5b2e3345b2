/*
 * Checks how the champion tier list is found in a page, filtered and sorted, and how the command
 * around it uses its cache file. The first tests call the parsing functions directly on short
 * texts. The command tests run against a local fake site and a temporary folder, with a clock set
 * by hand, and tell the two sources apart by size: 150 champions come from the page, 2 from the
 * stored file. Between them they cover a fresh file, a refresh, the old list as fallback, a failed
 * write and two calls at once.
 */
#include "lcu/ranked_rift/tiers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <thread>

#include "lcu/ranked_rift/ranked_fixtures.h"
#include "support/build_paths.h"
#include "support/env_guard.h"
#include "support/fake_web.h"
#include "support/files.h"
#include "support/stall_server.h"
#include "support/test_app.h"
#include "util/result.h"

namespace vorn::lcu::ranked_rift {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr std::int64_t kNow = 1'750'000'000'000;

// Sets only four members, so each use also shows that names, rates and the previous rank may be
// missing.
json entry(const std::string& key, const std::string& lane, int tier, int rank) {
  return {{"key", key}, {"positionName", lane}, {"positionTier", tier}, {"positionRank", rank}};
}

// A page whose flight text holds `value` in one row.
std::string page_of(const json& value) {
  // The value is encoded twice: once as the JSON of the row, then as a string literal inside the
  // push call, which escapes the inner quotes. The reader has to undo both layers.
  return "self.__next_f.push([1," + json("1:" + value.dump() + "\n").dump() + "])";
}

// All entries share tier and lane and have ranks from 1 upward, so c0 sorts first and the length
// is the only thing that varies.
json entries(int n) {
  json list = json::array();
  for (int i = 0; i < n; ++i) list.push_back(entry("c" + std::to_string(i), "mid", 1, i + 1));
  return list;
}

TEST(RankedTiers, FixturePageGivesTheLongestQualifyingArraySorted) {
  auto records = tiers_from_page(vorn::testing::ranked_fixture("ranked-champions.html"));
  ASSERT_TRUE(records) << records.error();
  ASSERT_EQ(records->size(), 150u);
  EXPECT_TRUE(std::is_sorted(records->begin(), records->end(), tier_less));
  EXPECT_EQ(records->front().key, "champ000");
  EXPECT_EQ(records->front().position, "TOP");
  // Entries without positionTierData or with {} read as no previous rank.
  for (const auto& r : *records) {
    if (r.key == "champ000" || r.key == "champ003") {
      EXPECT_EQ(r.previous_rank, std::nullopt);
    }
  }
}

TEST(RankedTiers, ArraysBehindTheMarker) {
  struct Case {
    const char* name;
    std::string flight;
    std::vector<std::size_t> want_sizes;
  };
  const std::string one = entry("ahri", "mid", 1, 1).dump();
  // The array need not follow the marker directly; it may lie inside an object, as with "rows".
  // One bad entry drops its whole array, but the search continues at the next marker, as the 1.5
  // case shows. 9223372036854775808 is one more than a signed 64-bit integer can hold. An empty
  // array is still returned, with size 0, since judging the length is left to the caller.
  const Case cases[] = {
      {"array inside an object", "\"data\":{\"rows\":[" + one + "]}", {1}},
      {"bracket and escaped quote in a string",
       "\"data\":[{\"key\":\"a]\\\"b\",\"positionRank\":1}]",
       {1}},
      {"tier 1.5 drops the array", "\"data\":[{\"positionTier\":1.5}]\"data\":[" + one + "]", {1}},
      {"null name drops the array", "\"data\":[{\"name\":null}]", {}},
      {"duplicate key drops the array", "\"data\":[{\"key\":\"a\",\"key\":\"b\"}]", {}},
      {"rank beyond 64 bits drops the array",
       "\"data\":[{\"positionRank\":9223372036854775808}]",
       {}},
      {"rank_prev_patch null is fine",
       "\"data\":[{\"positionTierData\":{\"rank_prev_patch\":null}}]",
       {1}},
      {"empty array", "\"data\":[]", {0}},
      {"never closed", "\"data\":[" + one, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> sizes;
    for (const auto& a : find_json_arrays(c.flight, "\"data\":")) sizes.push_back(a.size());
    EXPECT_EQ(sizes, c.want_sizes) << c.name;
  }
}

TEST(RankedTiers, ChoiceConversionAndTheHundredBoundary) {
  json page = json::array({entries(160), entries(160)});
  // Marks the second array, so that the key at the front tells which of the two was chosen.
  page[1][0]["key"] = "second";
  {
    auto got = tiers_from_page(page_of({{"a", {{"data", page[0]}}}, {"b", {{"data", page[1]}}}}));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), 160u);
    EXPECT_EQ(got->front().key, "c0");  // the first of two equally long arrays
  }
  // A list needs at least 100 entries: 99 is reported as a changed page, 100 is accepted.
  EXPECT_EQ(tiers_from_page(page_of({{"data", entries(99)}})).error(), kTiersChanged);
  EXPECT_EQ(tiers_from_page(page_of({{"data", entries(100)}}))->size(), 100u);
  {
    // Five unusable entries join 100 good ones and each must be dropped: an unknown lane, an empty
    // key, ranks 0 and -1, and an empty lane. The result is 100 again, not 105.
    json list = entries(100);
    list.push_back(entry("aram", "ARAM", 1, 1));
    list.push_back(entry("", "mid", 1, 1));
    list.push_back(entry("zero", "mid", 1, 0));
    list.push_back(entry("neg", "mid", 1, -1));
    list.push_back(entry("blank", "", 1, 1));
    EXPECT_EQ(tiers_from_page(page_of({{"data", list}}))->size(), 100u);
  }
  // Only converts lane spellings and keeps the input order. Sorted, k3 on MIDDLE would come before
  // k1 on BOTTOM.
  const auto dtos = tier_dtos({{"k1", "", "", "ADC", 0, 0, 0, 1, 1, {}},
                               {"k2", "", "", "support", 0, 0, 0, 1, 1, {}},
                               {"k3", "", "", "mid", 0, 0, 0, 1, 1, {}}});
  ASSERT_EQ(dtos.size(), 3u);
  EXPECT_EQ(dtos[0].position, "BOTTOM");
  EXPECT_EQ(dtos[1].position, "UTILITY");
  EXPECT_EQ(dtos[2].position, "MIDDLE");
}

TEST(RankedTiers, SortOrder) {
  auto rec = [](std::string key, std::string lane, int tier, int rank) {
    RankedChampionTierDto r;
    r.key = std::move(key);
    r.position = std::move(lane);
    r.tier = tier;
    r.rank = rank;
    return r;
  };
  struct Case {
    const char* name;
    RankedChampionTierDto first, second;
  };
  // Tier decides first, then lane, then rank; when all three are equal the key does. Lanes follow
  // their own order and not the alphabet, since MIDDLE with rank 5 precedes BOTTOM with rank 1.
  // Keys compare by byte value, so "Z" (0x5A) comes before "a" (0x61).
  const Case cases[] = {
      {"lane before rank", rec("a", "MIDDLE", 1, 5), rec("a", "BOTTOM", 1, 1)},
      {"tier before lane", rec("a", "UTILITY", 1, 9), rec("a", "TOP", 2, 1)},
      {"key prefix first", rec("ahri", "TOP", 1, 1), rec("ahri2", "TOP", 1, 1)},
      {"key bytewise", rec("ahri2", "TOP", 1, 1), rec("akali", "TOP", 1, 1)},
      {"upper case first", rec("Zed", "TOP", 1, 1), rec("ahri", "TOP", 1, 1)},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(tier_less(c.first, c.second)) << c.name;
    // Checked in reverse as well, because std::sort needs a strict order and a comparison that is
    // true both ways would break it.
    EXPECT_FALSE(tier_less(c.second, c.first)) << c.name;
  }
}

struct RankedTierCommand : ::testing::Test {
  // Declared first, so the variable is set before the fake site starts and is restored only after
  // the other members are gone.
  testing::EnvGuard http{"VORN_WEB_ALLOW_HTTP", "1"};
  testing::FakeWeb web;
  testing::TempDir dir;
  util::ManualClock clock{kNow};
  const std::string route = "GET /zh-cn/lol/champions?type=ranked";

  RankedTierCommand() {
    web.add_fixture("tiers.html", vorn::testing::ranked_fixture("ranked-champions.html"));
    web.set_route(route, {{"body_file", "tiers.html"}});
  }
  // An empty base means the fake site. The concurrency test passes its own address and a longer
  // timeout.
  RankedCall call(std::string base = {}, std::chrono::milliseconds timeout = 2s) {
    StatsSite site;
    site.base = base.empty() ? web.base_url() : std::move(base);
    site.timeout = timeout;
    return RankedCall{dir.path(), clock, std::move(site)};
  }
  std::filesystem::path file() const { return dir.path() / "ranked-rift/ranked-champions.json"; }
  std::size_t requests() const { return web.count("GET", "/zh-cn/lol/champions"); }
  // Writes the two-champion list with the given time and returns the exact bytes, so that a test
  // can later prove the file was not touched. It overwrites any earlier file.
  std::string store(std::int64_t updated_at) {
    auto list = json::parse(vorn::testing::ranked_fixture("ranked-champions.json"));
    list["updatedAt"] = updated_at;
    std::filesystem::create_directories(file().parent_path());
    testing::write_text(file(), list.dump());
    return list.dump();
  }
};

TEST_F(RankedTierCommand, FreshRefreshedAndStale) {
  auto got = get_ranked_rift_tiers(call());
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->champions.size(), 150u);
  // The first call found no file, so it fetched the page and stored the same list that it
  // returned.
  EXPECT_EQ(testing::read_text(file()), serialize_tiers(*got));
  EXPECT_EQ(requests(), 1u);
  // A record without previous rank is written with null.
  EXPECT_NE(testing::read_text(file()).find("\"previousRank\":null"), std::string::npos);

  struct Case {
    const char* name;
    std::int64_t age_ms;
    bool refreshed;
  };
  // Six hours are 21,600,000 ms. One millisecond less still serves the two stored champions
  // without a request; exactly six hours refreshes. An age of -1 puts updatedAt at kNow + 1, and a
  // time in the future is treated as expired too.
  for (const Case& c : {Case{"under six hours", 21'599'999, false},
                        Case{"six hours", 21'600'000, true}, Case{"in the future", -1, true}}) {
    web.clear_requests();
    store(kNow - c.age_ms);
    auto list = get_ranked_rift_tiers(call());
    ASSERT_TRUE(list) << c.name;
    EXPECT_EQ(requests(), c.refreshed ? 1u : 0u) << c.name;
    EXPECT_EQ(list->champions.size(), c.refreshed ? 150u : 2u) << c.name;
  }

  // Two kinds of failure, a server error and a page one entry short of 100, must act alike: an
  // expired file is returned marked stale with its bytes unchanged, and without a file the call
  // fails.
  for (const json& answer :
       {json{{"status", 500}}, json{{"body", page_of({{"data", entries(99)}})}}}) {
    web.set_route(route, answer);
    const std::string old = store(1);
    auto stale = get_ranked_rift_tiers(call());
    ASSERT_TRUE(stale);
    EXPECT_TRUE(stale->stale);
    EXPECT_EQ(testing::read_text(file()), old);
    std::filesystem::remove(file());
    auto none = get_ranked_rift_tiers(call());
    ASSERT_FALSE(none);
  }
  // Relies on what the loop leaves behind: the 99-entry page is still being served and the file
  // has been removed.
  EXPECT_EQ(get_ranked_rift_tiers(call()).error(), kTiersChanged);
}

TEST_F(RankedTierCommand, UnreadableFilesAndWriteFailures) {
  // With the site failing, a call can succeed only through a readable file.
  web.set_route(route, {{"status", 503}});
  const std::string good = store(kNow);
  auto without = [&](const char* key) {
    auto j = json::parse(good);
    j["champions"][0].erase(key);
    return j.dump();
  };
  // Four damaged files: a required member missing, an extra bracket at the end, a cut after 40
  // bytes, and null where a boolean belongs. 13 is the length of "stale":false including its
  // quotes. Each counts as no file at all, so there is not even a stale list to fall back on.
  for (const std::string& bytes :
       {without("banRate"), good + "]", good.substr(0, 40),
        std::string(good).replace(good.find("\"stale\":false"), 13, "\"stale\":null")}) {
    testing::write_text(file(), bytes);
    EXPECT_FALSE(get_ranked_rift_tiers(call())) << bytes.substr(0, 60);
  }
  testing::write_text(file(), without("previousRank"));
  EXPECT_TRUE(get_ranked_rift_tiers(call()));  // previousRank may be absent

  web.set_route(route, {{"body_file", "tiers.html"}});
  std::filesystem::remove(file());
  // A directory now occupies the file's path, so the page is read but its list cannot be stored,
  // and the error must differ from the changed-page text.
  std::filesystem::create_directories(file());
  auto failed = get_ranked_rift_tiers(call());
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error(), kTiersChanged);
}

// While one refresh of the file runs, a call that holds the old list answers
// with it, stale, at once: it starts no second page request, and the file
// stays as it was until the running refresh ends.
TEST_F(RankedTierCommand, OneRefreshAtATime) {
  const std::string old = store(1);
  testing::StallServer site;  // holds the page request until closed
  const std::string base = site.url("");
  // The long timeout keeps this request open for the whole check; with the usual two seconds it
  // might end by itself and release the refresh early.
  auto leader =
      std::async(std::launch::async, [&] { return get_ranked_rift_tiers(call(base, 60s)); });
  while (site.accepted() == 0) std::this_thread::yield();

  auto follower = get_ranked_rift_tiers(call(base, 60s));
  ASSERT_TRUE(follower) << follower.error();
  EXPECT_TRUE(follower->stale);
  EXPECT_EQ(follower->champions.size(), 2u);
  // Still one connection, so the second call did not contact the site.
  EXPECT_EQ(site.accepted(), 1u);
  EXPECT_EQ(testing::read_text(file()), old);

  // Must come before get(), which would otherwise wait for the request to time out.
  site.close();  // the running refresh fails: it answers with the old list too
  auto led = leader.get();
  ASSERT_TRUE(led) << led.error();
  EXPECT_TRUE(led->stale);
  EXPECT_EQ(site.accepted(), 1u);
  EXPECT_EQ(testing::read_text(file()), old);
}

// A page read and parsed whose list cannot be stored fails the command with
// the write's text; the older file is neither served nor touched.
TEST_F(RankedTierCommand, AWriteFailureFailsEvenWithAnOlderFile) {
  const std::string old = store(1);
  // Declared outside the block so that the result outlives the size limit; the error inside is a
  // placeholder until the call returns.
  Result<RankedChampionTierListDto> got = std::unexpected(std::string());
  {
    // Applies only inside this block. The old file has to be stored before it, as that write would
    // hit the limit too.
    testing::FileSizeLimit full_disk(4);  // the write is cut short, then refused
    got = get_ranked_rift_tiers(call());
  }
  ASSERT_FALSE(got);
  // EFBIG is the system error for a write beyond the file size limit, so the failure comes from
  // storing and not from the page.
  EXPECT_EQ(got.error(), util::os_error_text(EFBIG));
  EXPECT_EQ(requests(), 1u);
  // The old bytes are intact, so the new list was not written straight over the file.
  EXPECT_EQ(testing::read_text(file()), old);
}

}  // namespace
}  // namespace vorn::lcu::ranked_rift
