// The Mayhem page parsers over hand-made flight text, the key rule, and the
// page-level entries over generated pages.
#include "modes/aram/mayhem/recommendations/parsers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "json/nesting.h"
#include "modes/aram/mayhem/mayhem_pages.h"
#include "modes/aram/mayhem/recommendations/champion_key.h"
#include "support/deep_json.h"

namespace vorn::modes::aram::mayhem::recommendations {
namespace {

using pages::ranking_array;
using pages::recommendation_array;
using pages::suitability_array;

// Writes one well-formed ranking entry. An empty key is replaced by "c" and the id, so this helper
// cannot produce an entry with an empty key.
std::string champ(int id, int rank, std::string key = "") {
  if (key.empty()) key = "c" + std::to_string(id);
  return R"({"key":")" + key + R"(","name":"N","champion_id":)" + std::to_string(id) +
         R"(,"rank":)" + std::to_string(rank) + R"(,"tier":2})";
}

// `entries` joined into an array, padded with valid entries (ids from 1000) up to `count`.
std::string champions_with(std::vector<std::string> entries, int count) {
  std::string out = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
  // count is the total, given entries included. Six entries and a count of 110 add ids 1006 to
  // 1109 with ranks 106 to 209, so the padding sorts after test entries whose ranks are below 100.
  for (int i = static_cast<int>(entries.size()); i < count; ++i)
    out += (i ? "," : "") + champ(1000 + i, 100 + i);
  return out + "]";
}

// A valid key has 1 to 40 characters, and the accepted rows use lower-case ASCII letters, digits
// and the hyphen. The last row gives its length explicitly, since a plain literal would end at the
// zero byte.
TEST(ChampionKeyRule, AcceptsOnlyShortLowerCaseKeys) {
  struct Case {
    std::string key;
    bool valid;
  };
  const Case cases[] = {
      {"ahri", true},
      {"miss-fortune", true},
      {"a", true},
      {"k9", true},
      {std::string(40, 'a'), true},
      {"", false},
      {"Ahri", false},
      {"ahri ", false},
      {"kai'sa", false},
      {"nunu_willump", false},
      {std::string(41, 'a'), false},
      {"../x", false},
      {"a.b", false},
      {"a/b", false},
      {"阿狸", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto r = validate_champion_key(c.key);
    EXPECT_EQ(r.has_value(), c.valid);
    if (!r) {
      EXPECT_EQ(r.error(), "invalid champion key");
    }
    // The path builder applies the same rule, so a refused key yields no path at all and cannot
    // lead out of the cache directory.
    auto path = champion_file_path("/cache", c.key);
    EXPECT_EQ(path.has_value(), c.valid);
    if (path) {
      EXPECT_EQ(path->string(), "/cache/champion-" + c.key + ".json");
    }
  }
  // Normalizing trims, here also the ideographic space U+3000, and lowers letters, but it does not
  // validate: the next line gets a non-ASCII key back without an error.
  EXPECT_EQ(normalize_champion_key(" \u3000Ahri\t"), "ahri");
  EXPECT_EQ(normalize_champion_key("ÄHRI"), "Ähri");  // only ASCII is lowered
}

// A cut runs from the first opening bracket after the key to the bracket that closes it, ignoring
// brackets inside strings. The search resumes behind the cut, so a key within it gives no second
// result. An array that never closes ends the search but keeps what was found before.
TEST(ArrayCutting, FindsEachArrayAfterItsKeyAtItsRealEnd) {
  struct Case {
    std::string name, flight;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"two arrays in page order", R"(x"k":[1] y "k":[[2],[3]])", {"[1]", "[[2],[3]]"}},
      {"first bracket anywhere after the key", R"("k":{"a":1} z [4])", {"[4]"}},
      {"an object holding an array gives the inner one", R"("k":{"a":[5,6]}])", {"[5,6]"}},
      {"brackets and escaped quotes in strings", R"("k":["a]\"[",7])", {R"(["a]\"[",7])"}},
      {"keys inside a cut array are not visited", R"("k":[{"k":[1]}])", {R"([{"k":[1]}])"}},
      {"an unterminated array ends the search", R"("k":[1] "k":[2)", {"[1]"}},
      {"no bracket after the key", R"("k":{} )", {}},
      {"split over two chunks keeps the seam", "\"k\":[1,\n2]\n", {"[1,\n2]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = find_json_arrays(c.flight, "\"k\":");
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.want);
  }
}

// The first array is 200,000 levels deep and is refused, yet the search goes on and finds the
// second, nested exactly to the limit, which is still allowed. A scan that called itself for each
// level would need as many stack frames.
TEST(ArrayCutting, RefusesNestingPastTheLimitWithoutDeepRecursion) {
  const int deep = 200'000;
  std::string hostile = "\"k\":" + std::string(deep, '[') + std::string(deep, ']');
  hostile +=
      " \"k\":" + std::string(json::kNestingLimit, '[') + std::string(json::kNestingLimit, ']');
  auto got = find_json_arrays(hostile, "\"k\":");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].size(), 2u * json::kNestingLimit);
  // Here the depth comes from braces and the array never closes, so no candidate is left and the
  // ordinary error is returned.
  std::string objects = "\"champions\":[" + std::string(deep, '{');
  EXPECT_EQ(champion_ranking_from_flight(objects).error(), kRankingChanged);
}

// The first array has 30 entries, too few for a ranking, so it is passed over without an error and
// the second is read. Failure is reported just when no candidate is left.
TEST(ChampionRanking, TakesTheFirstPlausibleCandidateSortedByRank) {
  const std::string flight =
      "\"champions\":" + ranking_array(30, 500) + "\n\"champions\":" + ranking_array(170, 1);
  auto r = champion_ranking_from_flight(flight);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 170u);
  EXPECT_EQ((*r)[0], (MayhemChampionRankDto{170, "champ-170", "英雄170", 1, 2}));
  EXPECT_EQ(r->back().rank, 170);
}

// Sorted by rank, the six entries are c3 (3), first, second and dup (7 each), c3 again (9) and c90
// (50). Equal ranks keep their page order, so "first" stays ahead of "second". "dup" follows an
// entry with the same id, 8, and is dropped, while the two entries of id 3 are not neighbours and
// both stay.
TEST(ChampionRanking, FiltersSortsStablyAndDropsNeighbourDuplicates) {
  std::vector<std::string> entries = {champ(7, 7, "first"), champ(8, 7, "second"),
                                      champ(8, 7, "dup"),   champ(3, 3),
                                      champ(90, 50),        champ(3, 9)};
  auto r = champion_ranking_from_flight("\"champions\":" + champions_with(entries, 110));
  ASSERT_TRUE(r) << r.error();
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < 5; ++i) keys.push_back((*r)[i].key);
  EXPECT_EQ(keys, (std::vector<std::string>{"c3", "first", "second", "c3", "c90"}));
}

// Fewer than 100 entries after filtering is implausible: 120 less 25 of rank 0 leaves 95. The rows
// with one malformed entry still hold 119 good ones, which would be enough, so they show that a
// single unreadable entry refuses the whole array. The suitability table below is more lenient and
// drops such entries alone.
TEST(ChampionRanking, RejectsImplausibleCandidates) {
  struct Case {
    std::string name, flight;
  };
  std::vector<std::string> rank_zero;
  for (int i = 0; i < 25; ++i) rank_zero.push_back(champ(2000 + i, 0));
  std::vector<std::string> bad_kinds = {R"({"key":"a","name":"A","champion_id":"1","rank":1})"};
  std::vector<std::string> no_name = {R"({"key":"a","champion_id":1,"rank":1})"};
  std::vector<std::string> huge = {R"({"key":"a","name":"A","champion_id":1e400,"rank":1})"};
  std::vector<std::string> float_id = {R"({"key":"a","name":"A","champion_id":1.0,"rank":1})"};
  std::vector<std::string> doubled = {
      R"({"key":"a","key":"b","name":"A","champion_id":1,"rank":1})"};
  std::vector<std::string> lone = {R"({"key":"\ud800","name":"A","champion_id":1,"rank":1})"};
  const Case cases[] = {
      {"99 entries", "\"champions\":" + champions_with({}, 99)},
      {"120 with 25 of rank 0 leave 95", "\"champions\":" + champions_with(rank_zero, 120)},
      {"quoted id", "\"champions\":" + champions_with(bad_kinds, 120)},
      {"entry without name", "\"champions\":" + champions_with(no_name, 120)},
      {"number beyond the double range", "\"champions\":" + champions_with(huge, 120)},
      {"id with a fraction", "\"champions\":" + champions_with(float_id, 120)},
      {"doubled key", "\"champions\":" + champions_with(doubled, 120)},
      {"lone surrogate", "\"champions\":" + champions_with(lone, 120)},
      {"unterminated", "\"champions\":" + champions_with({}, 120).substr(0, 500)},
      {"no flight text", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = champion_ranking_from_flight(c.flight);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "champion ranking structure changed");
  }
  // The entry without rank reads with rank 0 and is filtered, not refused.
  std::vector<std::string> no_rank = {R"({"key":"a","name":"A","champion_id":1})"};
  // 101 entries less the filtered one leave exactly 100, the smallest ranking accepted.
  auto r = champion_ranking_from_flight("\"champions\":" + champions_with(no_rank, 101));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->size(), 100u);
}

// The id is passed as text and written without quotes, so a test can give a number that is not an
// integer, such as 1002.0. The default list holds one usable champion.
std::string suit(std::string id, std::string champions = R"([{"id":1,"key":"a","name":"A"}])") {
  return R"({"id":)" + id + R"(,"champion_ids":)" + champions + "}";
}

// Adds no padding, unlike champions_with, so the tests below control the exact number of entries.
std::string array_of(const std::vector<std::string>& entries) {
  std::string out = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
  return out + "]";
}

TEST(AugmentSuitability, DropsBadEntriesAloneAndKeepsTheRest) {
  std::vector<std::string> e = {
      suit("1001",
           R"([{"id":1,"key":"k1"},{"id":0,"key":"k0"},{"id":2,"key":""},{"id":3,"key":"k3"},)"
           R"({"id":4,"key":"k4"},{"id":5,"key":"k5"},{"id":6,"key":"k6"},{"id":7,"key":"k7"}])"),
      suit("1002.0"),                           // not an integer: dropped alone
      suit("1003", "[1,2]"),                    // numbers for champions: dropped alone
      R"({"id":1004})",                         // no champions: reads, then has none
      suit("1005", R"([{"id":0,"key":"z"}])"),  // first of a doubled id, left with no champion
      suit("1005"),                             // its second is dropped too
      R"({"id":1006,"id":1007,"champion_ids":[{"id":9,"key":"n"}]})",  // last value wins
      R"("text")",
  };
  for (int i = 0; i < 20; ++i) e.push_back(suit(std::to_string(2000 + i)));
  // The leading array [1] holds no usable entry and is skipped as a candidate.
  auto r = augment_suitability_from_flight("\"data\":[1]\n\"data\":" + array_of(e));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)[0].augment_id, 1001);
  std::vector<std::int64_t> kept;
  for (const auto& c : (*r)[0].champions) kept.push_back(c.champion_id);
  // Of the eight champions, the one with id 0 and the one with an empty key are dropped. That
  // leaves 1, 3, 4, 5, 6 and 7, and the list is cut to the first five.
  EXPECT_EQ(kept, (std::vector<std::int64_t>{1, 3, 4, 5, 6}));
  EXPECT_EQ((*r)[0].champions[0].name, "");  // absent name reads empty
  EXPECT_EQ((*r)[1].augment_id, 1007);
  EXPECT_EQ((*r)[2].augment_id, 2000);
  // 1001, 1007 and the twenty from 2000 on make 22. Neither entry of 1005 is among them: the first
  // used up the id although it had no champion left.
  EXPECT_EQ(r->size(), 22u);
}

// The array has 40 entries, but 21 have an empty champion list. The limit counts usable entries,
// so 19 are one too few, and the next check shows that 20 suffice.
TEST(AugmentSuitability, NeedsTwentyUsableEntries) {
  std::vector<std::string> e;
  for (int i = 0; i < 19; ++i) e.push_back(suit(std::to_string(3000 + i)));
  for (int i = 0; i < 21; ++i) e.push_back(suit(std::to_string(4000 + i), "[]"));
  EXPECT_EQ(augment_suitability_from_flight("\"data\":" + array_of(e)).error(),
            "augment suitability structure changed");
  EXPECT_EQ(augment_suitability_from_flight("\"data\":" + suitability_array(20))->size(), 20u);
  // Without its opening bracket the table is no longer cut as one array; the first bracket after
  // the key is then one further inside.
  EXPECT_FALSE(augment_suitability_from_flight("\"data\":" + suitability_array(20).substr(1)));
}

// Braces do not count for the array cutter, so objects may nest in a candidate
// to any depth; one nested 128 levels or more is skipped whole, however usable
// its entries are.
TEST(AugmentSuitability, ACandidateNested128LevelsOrMoreIsSkipped) {
  // Twenty usable entries are followed by one that carries the nesting in the member "x". That
  // entry has no champions and never reaches the table, so it can affect the outcome just through
  // its depth.
  const auto candidate = [](int first_id, std::size_t levels) {
    std::vector<std::string> e;
    for (int i = 0; i < 20; ++i) e.push_back(suit(std::to_string(first_id + i)));
    std::string deep;
    for (std::size_t i = 0; i < levels; ++i) deep += "{\"k\":";
    e.push_back(R"({"id":1,"x":)" + deep + "1" + std::string(levels, '}') + "}");
    return "\"data\":" + array_of(e) + "\n";
  };
  struct Case {
    const char* name;
    std::size_t levels;  // of the objects inside an entry (the array and the entry are two)
    std::int64_t want;   // the first augment of the table read
  };
  const Case cases[] = {{"127 levels", 125, 2000},
                        {"128 levels", 126, 3000},
                        {"100,000 levels", vorn::testing::kDeep, 3000}};
  for (const auto& c : cases) {
    // The second candidate is flat and starts at 3000, so the first id tells which one was read.
    // 125 + 2 = 127 levels still pass and give 2000; 126 + 2 = 128 skip to 3000.
    auto r = augment_suitability_from_flight(candidate(2000, c.levels) + candidate(3000, 0));
    ASSERT_TRUE(r) << c.name << ": " << r.error();
    EXPECT_EQ(r->front().augment_id, c.want) << c.name;
  }
}

// One entry with "/aram-augment/" in its icon selects the whole array, so id 3 stays in spite of
// its other icon and id 4 without any. The second entry of id 2 and the one with id 0 are dropped,
// leaving three. Members that are absent read as empty text or zero, and the integer 57 is
// accepted for a decimal.
TEST(AugmentRecommendations, TakesTheFirstArrayWithTheModesIcon) {
  const std::string other = R"([{"id":1,"largeIcon":"https://x/other/1.png"}])";
  const std::string mixed =
      R"([{"id":2,"key":"b","name":"B","tier":1,"performance":57,"popular":2.5,"largeIcon":"/aram-augment/2.png"},)"
      R"({"id":2,"largeIcon":"/aram-augment/x.png"},{"id":0},{"id":3,"largeIcon":"/elsewhere.png"},{"id":4}])";
  auto r = augment_recommendations_from_flight("\"data\":" + other + "\"data\":" + mixed);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[0], (MayhemAugmentRecommendationDto{2, "b", "B", 1, 57.0, 2.5}));
  EXPECT_EQ((*r)[1].id, 3);
  EXPECT_EQ((*r)[2], (MayhemAugmentRecommendationDto{4, "", "", 0, 0.0, 0.0}));

  struct Case {
    std::string name, flight;
  };
  // An absent icon is allowed, but null is not a string and fails the array even though its second
  // entry has the right icon. A quoted number is likewise not converted.
  const Case fails[] = {
      {"no icon of the mode", "\"data\":" + other},
      {"null icon fails the array",
       R"("data":[{"id":1,"largeIcon":null},{"id":2,"largeIcon":"/aram-augment/"}])"},
      {"quoted performance", R"("data":[{"id":1,"performance":"5","largeIcon":"/aram-augment/"}])"},
      {"only ids of 0", R"("data":[{"id":0,"largeIcon":"/aram-augment/"}])"},
      {"invalid escape", R"("data":[{"id":1,"name":"\x","largeIcon":"/aram-augment/"}])"},
  };
  for (const auto& c : fails) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(augment_recommendations_from_flight(c.flight).error(),
              "augment recommendation structure changed");
  }
}

TEST(MayhemPages, ParseFromTheWholePage) {
  const auto mode = pages::mode_page(120, 25);
  auto ranking = parse_champion_ranking(mode);
  ASSERT_TRUE(ranking) << ranking.error();
  EXPECT_EQ(ranking->size(), 120u);
  auto table = parse_augment_suitability(mode);
  ASSERT_TRUE(table) << table.error();
  EXPECT_EQ(table->size(), 25u);
  auto augments = parse_augment_recommendations(pages::champion_page(6));
  ASSERT_TRUE(augments) << augments.error();
  EXPECT_EQ(augments->size(), 6u);

  // The ranking stands directly in the HTML, not in flight text, so the page parsers find nothing
  // to read and each returns its own error.
  const std::string empty = "<html>\"champions\":" + ranking_array(120) + "</html>";
  EXPECT_EQ(parse_champion_ranking(empty).error(), kRankingChanged);
  EXPECT_EQ(parse_augment_suitability(empty).error(), kSuitabilityChanged);
  EXPECT_EQ(parse_augment_recommendations(empty).error(), kRecommendationChanged);
}

// Random cuts and byte flips of a real-shaped page: never a crash, only
// results or the structure-changed texts (run under the sanitizers too).
TEST(MayhemPages, SurviveMangledInput) {
  const std::string base = pages::mode_page(110, 21) + pages::champion_page(3);
  // The fixed seed gives the same 200 pages on each run, so a failure can be repeated.
  std::mt19937 rng(17);
  for (int round = 0; round < 200; ++round) {
    // The added 1 keeps the page from being empty; the modulo by page.size() below would otherwise
    // divide by zero.
    std::string page = base.substr(0, 1 + rng() % base.size());
    for (int flips = 0; flips < 20; ++flips)
      page[rng() % page.size()] = static_cast<char>(rng() % 256);
    (void)parse_champion_ranking(page);
    (void)parse_augment_suitability(page);
    (void)parse_augment_recommendations(page);
  }
}

}  // namespace
}  // namespace vorn::modes::aram::mayhem::recommendations
