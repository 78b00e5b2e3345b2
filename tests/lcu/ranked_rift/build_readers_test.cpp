/*
 * Feeds flight texts and one stored page to the readers that turn a statistics page into a build
 * record, then checks which parts survive. The small helpers build page elements as arrays of "$",
 * tag, key and properties, and row() turns such a value into the numbered text line the readers
 * scan. The table-driven tests pin down the tolerance rules: some bad input costs only one page or
 * item, some spoils a whole object, and some makes the reader answer with its structure-changed
 * error. The tests share no state, so they can run in any order.
 */
#include "lcu/ranked_rift/build_readers.h"

#include <gtest/gtest.h>

#include <limits>

#include "lcu/ranked_rift/build_cache.h"
#include "lcu/ranked_rift/page.h"
#include "lcu/ranked_rift/ranked_fixtures.h"
#include "lcu/ranked_rift/rune_builds.h"
#include "support/build_paths.h"
#include "support/files.h"

namespace vorn::lcu::ranked_rift {
namespace {

using nlohmann::json;

// One flight row holding `value`.
std::string row(const json& value) {
  return "1:" + value.dump() + "\n";
}
// The id is a json value and not an integer, so that a test can also pass ids of the wrong type,
// such as "1055" or 1.5.
json item(json id) {
  return json::array({"$", "img", nullptr, {{"metaType", "item"}, {"metaId", id}}});
}
json spell(json id) {
  return json::array({"$", "img", nullptr, {{"metaType", "spell"}, {"metaId", id}}});
}
json strong(json children) {
  return json::array({"$", "strong", nullptr, {{"children", children}}});
}
// The key is the third array element, and the item and spell readers choose their groups by how it
// begins: both "starter_items_0" and a bare "starter_items_" are read as starter groups.
json group(const std::string& key, json children) {
  return json::array({"$", "div", key, {{"children", children}}});
}

TEST(RankedBuildPage, FixturePageReadsIntoTheCheckedInRecord) {
  const std::string page = vorn::testing::ranked_fixture("build-ahri-mid.html");
  // The last argument becomes the record's time in milliseconds. The loadout tests expect this
  // same number as updatedAt from the stored record, so the two must change together.
  auto record = build_from_page(page, "mid", "https://img.test", 1'750'000'000'000);
  ASSERT_TRUE(record) << record.error();
  const std::string want_path =
      (testing::source_dir() / "tests/data/ranked/build-ahri-mid.json").string();
  // With the variable set, the stored record is rewritten first, so the comparison below then
  // reads back what was just written. The spelled-out values further down are then the only real
  // check.
  if (std::getenv("VORN_UPDATE_FIXTURES")) testing::write_text(want_path, serialize_build(*record));
  EXPECT_EQ(serialize_build(*record), vorn::testing::ranked_fixture("build-ahri-mid.json"));
  // What the fixture shows, spelled out.
  ASSERT_EQ(record->rune_builds.size(), 2u);  // page 1 has eight perks, page 4 is not read
  EXPECT_EQ(record->rune_builds[0].id, 12);
  EXPECT_EQ(record->rune_builds[0].primary_style_id, 8100);
  EXPECT_EQ(record->rune_builds[0].keystone_name, "电刑");
  EXPECT_DOUBLE_EQ(record->rune_builds[0].pick_rate, 51.23);
  EXPECT_DOUBLE_EQ(record->rune_builds[0].win_rate, 48);
  EXPECT_EQ(record->rune_builds[1].perks[0].icon_url,
            "https://img.test/meta/images/lol/latest/perk/8214.png");
  EXPECT_EQ(record->item_build.core.size(), 1u);  // the core row split over two chunks is lost
  EXPECT_EQ(record->item_build.starter[0].sample_size, 1234);
  // Q appears twice because another skill lies between: only a repeat directly after itself is
  // collapsed.
  EXPECT_EQ(record->skill_order, (std::vector<std::string>{"Q", "W", "E", "Q"}));
  EXPECT_EQ(record->patch, "15.12");
  EXPECT_EQ(record->position, "MIDDLE");
}

TEST(RankedRuneBuilds, CandidatesAndPages) {
  // Builds a page whose perk list is the same id repeated `perks` times. Nine is the only usable
  // length, and repeated ids do not matter. `extra` adds or replaces top-level members, which is
  // how cases plant a bad value.
  auto page = [](int id, int perks, json extra = json::object()) {
    json p = {{"id", id},
              {"importClientData",
               {{"primaryStyleId", 8100},
                {"subStyleId", 8200},
                {"selectedPerkIds", std::vector<int>(perks, 8112)}}}};
    p.update(extra);
    return p;
  };
  // The opening is joined by hand because the marker {"data": must match byte for byte, without a
  // space before the colon.
  auto data = [](json pages) { return "{\"data\":" + json{{"rune_pages", pages}}.dump() + "}"; };
  struct Case {
    const char* name;
    std::string flight;
    std::vector<std::int64_t> want_ids;  // empty: the structure-changed error
  };
  // A wrong type, a repeated key or an unparsable number spoils the whole data object, and the
  // search goes on at the next marker. A wrong perk count or an infinite rate costs only that
  // page: 1e307 times 100 is 1e309, above the double limit of about 1.8e308. Only the first three
  // pages are looked at, so perk counts 8, 9, 9, 9 give ids 2 and 3, and a good fourth page does
  // not help when the first three fail.
  const Case cases[] = {
      {"decoy data object first", "0:{\"data\":{\"x\":1}}\n1:" + data({page(1, 9)}), {1}},
      {"wrong type drops the object, next tried",
       "0:" + data({page(1, 9, {{"play", "many"}})}) + "\n1:" + data({page(2, 9)}),
       {2}},
      {"null is a wrong type", data({page(1, 9, {{"win_rate", nullptr}})}), {}},
      {"duplicate key drops the object",
       R"({"data":{"rune_pages":[{"id":1,"id":2,"importClientData":{"selectedPerkIds":[1,2,3,4,5,6,7,8,9]}}]}})",
       {}},
      {"four pages, first with eight perks",
       data({page(1, 8), page(2, 9), page(3, 9), page(4, 9)}),
       {2, 3}},
      {"first three unusable", data({page(1, 8), page(2, 10), page(3, 0), page(4, 9)}), {}},
      {"rate times 100 not finite: page unusable",
       data({page(1, 9, {{"pick_rate", 1e307}}), page(2, 9)}),
       {2}},
      {"number beyond the double range: object malformed",
       "0:{\"data\":{\"rune_pages\":[{\"pick_rate\":1e400}]}}\n1:" + data({page(2, 9)}),
       {2}},
      {"ends inside the first candidate", "0:{\"data\":{\"rune_pages\":[", {}},
      {"data object never closed after a good one",
       data({page(5, 9)}) + "\n{\"data\":{\"x\":\"}\"",
       {5}},
      {"no marker", "0:[1]\n", {}},
      {"marker with a space inside is no marker",
       "{\"data\" :" + json{{"rune_pages", {page(1, 9)}}}.dump() + "}",
       {}},
      {"brace inside a string does not close",
       "{\"data\":{\"k\":\"}\",\"rune_pages\":[" + page(7, 9).dump() + "]}}",
       {7}},
  };
  for (const auto& c : cases) {
    auto got = parse_rune_builds(c.flight, "");
    if (c.want_ids.empty()) {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error(), kRunesChanged) << c.name;
      continue;
    }
    // Must stop the test here on failure, since the loop below dereferences the result.
    ASSERT_TRUE(got) << c.name << ": " << got.error();
    std::vector<std::int64_t> ids;
    for (const auto& b : *got) ids.push_back(b.id);
    EXPECT_EQ(ids, c.want_ids) << c.name;
  }
}

TEST(RankedRuneBuilds, PerkNamesIconsAndFallbacks) {
  // Covers three states: 8112 has a name but no icon, 8139 has both, and 9999 is not in the map.
  // The output keeps one entry per requested id, in order, and builds an icon address from the id
  // where none is given.
  PerkMap perks{{8112, {"电刑", ""}}, {8139, {"血之滋味", "https://x/8139.png"}}};
  const auto dtos = perk_dtos({8112, 8139, 9999}, perks, "https://img.test");
  ASSERT_EQ(dtos.size(), 3u);
  EXPECT_EQ(dtos[0].icon_url, "https://img.test/meta/images/lol/latest/perk/8112.png");
  EXPECT_EQ(dtos[1].icon_url, "https://x/8139.png");
  EXPECT_EQ(dtos[2].name, "");
  EXPECT_EQ(dtos[2].icon_url, "https://img.test/meta/images/lol/latest/perk/9999.png");
  // No image host configured: the fallback icon is "" and the build is still read.
  EXPECT_EQ(perk_dtos({9999}, perks, "")[0].icon_url, "");

  RawRunePage page;
  // Nine ids, so the page counts as usable. The import data names no primary style, so the build
  // takes it from the perk style, 8000.
  page.import_client_data.selected_perk_ids = {7, 1, 2, 3, 4, 5, 6, 8, 9};
  page.primary_perk_style.id = 8000;
  const auto builds = rune_builds_from_pages({page}, "");
  ASSERT_EQ(builds.size(), 1u);
  EXPECT_EQ(builds[0].primary_style_id, 8000);
  EXPECT_EQ(builds[0].keystone_name, "");  // first perk in no choice
}

TEST(RankedItemBuild, GroupsVariantsAndLimits) {
  json starter = group("starter_items_0", {item(1055), item(2003), strong(12.5), strong(51.3)});
  // Each group gets its own line, all with the same row number, so the reader cannot depend on
  // unique numbers.
  auto rows_of = [](std::vector<json> groups) {
    std::string flight;
    for (auto& g : groups) flight += row(g);
    return flight;
  };
  json core = group("core_items_0", {item(3078)});
  {
    auto build = parse_item_build(rows_of({starter, core}));
    ASSERT_TRUE(build);
    // The order of the two strong elements carries the meaning: the first number is the pick rate,
    // the second the win rate.
    EXPECT_EQ(build->starter[0].item_ids, (std::vector<std::int64_t>{1055, 2003}));
    EXPECT_DOUBLE_EQ(build->starter[0].pick_rate, 12.5);
    EXPECT_DOUBLE_EQ(build->starter[0].win_rate, 51.3);
  }
  {
    // Ids of zero or below and repeats are dropped, so 3078, 0, 3078, -1 leaves 3078 alone. The
    // single percentage in the depth_4 group is taken as the win rate, and the pick rate stays 0.
    auto build = parse_item_build(
        rows_of({starter, group("core_items_0", {item(3078), item(0), item(3078), item(-1)}),
                 group("depth_4_item_0", {item(3089), strong(53.1)})}));
    ASSERT_TRUE(build);
    EXPECT_EQ(build->core[0].item_ids, (std::vector<std::int64_t>{3078}));
    EXPECT_DOUBLE_EQ(build->fourth[0].pick_rate, 0);
    EXPECT_DOUBLE_EQ(build->fourth[0].win_rate, 53.1);
  }
  {
    std::vector<json> groups{core, group("starter_items_x", {item("1055"), item(1.5)})};
    // Variants equal to an earlier one are skipped and the list stops at five: 1, 2, 1, 3, 2, 4,
    // 5, 6 gives 1 to 5. The group before these has no integer id and yields no variant.
    for (int id : {1, 2, 1, 3, 2, 4, 5, 6}) groups.push_back(group("starter_items_", {item(id)}));
    auto build = parse_item_build(rows_of(groups));
    ASSERT_TRUE(build);
    std::vector<std::int64_t> firsts;
    for (const auto& v : build->starter) firsts.push_back(v.item_ids[0]);
    EXPECT_EQ(firsts, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
  }
  // Starter and core groups are both required; the first block above shows that the fourth-item
  // group may be missing.
  EXPECT_EQ(parse_item_build(rows_of({core})).error(), kItemsChanged);
  EXPECT_EQ(parse_item_build(rows_of({starter})).error(), kItemsChanged);
  {
    // The number is found among text parts too. In a starter group a lone percentage is the pick
    // rate, unlike in the depth_4 group above.
    auto build = parse_item_build(
        rows_of({group("starter_items_0", {item(1), strong(json::array({"胜率", 51.2}))}), core}));
    ASSERT_TRUE(build);
    EXPECT_DOUBLE_EQ(build->starter[0].pick_rate, 51.2);
  }
}

TEST(RankedItemBuild, SampleSizeText) {
  struct Case {
    const char* name;
    json value;
    std::optional<std::int64_t> want;
  };
  // Strings in one array are joined before reading, and the thousands comma is ignored, so "1,234"
  // and " 场" give 1234. Object members are visited in sorted key order, so "a" comes before "b"
  // although it is written second. A count above the 64-bit range gives no value instead of a
  // wrapped one.
  const Case cases[] = {
      {"joined strings", json::array({"1,234", " 场"}), 1234},
      {"games text without digits passed over", json::array({json::array({"场"}), "x", "56场"}),
       56},
      {"object members in key order", {{"b", "2场"}, {"a", "1场"}}, 1},
      {"too big for 64 bits", "99999999999999999999场", std::nullopt},
      {"no games text", json::array({"1,234"}), std::nullopt},
      {"full-width digits are no digits", "１２场", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_sample_size(c.value), c.want) << c.name;
}

TEST(RankedSpellsSkillsSummaryPatch, Readers) {
  auto spells = [](std::vector<int> ids) {
    json kids = json::array();
    for (int id : ids) kids.push_back(spell(id));
    return group("spells_table_", kids);
  };
  {
    // A set needs two different spells, so {4, 4} is dropped while {4, 14, 4} keeps its repeat.
    // Three sets are the limit, which leaves out {5, 6}.
    const auto builds = parse_spell_builds(row(json::array(
        {spells({4, 4}), spells({4, 14, 4}), spells({1, 2}), spells({3, 4}), spells({5, 6})})));
    ASSERT_EQ(builds.size(), 3u);
    EXPECT_EQ(builds[0].spell_ids, (std::vector<std::int64_t>{4, 14, 4}));
    EXPECT_EQ(builds[2].spell_ids, (std::vector<std::int64_t>{3, 4}));
  }
  {
    json skills = json::array();
    for (const char* k : {"Q", "Q", "W", "E", "E", "R"})
      skills.push_back({{"metaType", "skill"}, {"extraData", k}});
    // The first row has the marker but no skills, so the reader must go on to the second. There Q,
    // Q, W, E, E, R becomes Q, W, E: direct repeats collapse and R is left out.
    const std::string flight =
        row(json::array({"SkillOrder Table"})) + row(json::array({"SkillOrder Table", skills}));
    EXPECT_EQ(parse_skill_order(flight), (std::vector<std::string>{"Q", "W", "E"}));
    EXPECT_TRUE(parse_skill_order(row(skills)).empty());  // no marker
  }
  {
    // An object counts only if it holds all three rates as numbers. "x" lacks rateBan, so "y" is
    // used; below, the text "51" disqualifies the object and every rate stays 0.
    const auto s =
        parse_summary(row({{"x", {{"rateWin", 1}, {"ratePick", 2}}},
                           {"y", {{"rateWin", 51.5}, {"ratePick", 8}, {"rateBan", 2}}}}));
    EXPECT_DOUBLE_EQ(s.win_rate, 51.5);
    EXPECT_DOUBLE_EQ(s.pick_rate, 8);
    const auto none = parse_summary(row({{"rateWin", "51"}, {"ratePick", 2}, {"rateBan", 3}}));
    EXPECT_EQ(none.win_rate + none.pick_rate + none.ban_rate, 0);
  }
  // The version is the leading run of digits and dots, so the trailing letter is cut off. A space
  // after the colon or a value starting with a letter gives an empty patch.
  EXPECT_EQ(parse_patch("x\"patch\":\"15.12b\""), "15.12");
  EXPECT_EQ(parse_patch("\"patch\": \"15.12\""), "");
  EXPECT_EQ(parse_patch("\"patch\":\"v15\""), "");
}

}  // namespace
}  // namespace vorn::lcu::ranked_rift
