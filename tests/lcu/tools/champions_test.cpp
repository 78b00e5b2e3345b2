// The champion summary reader, the position payload and its lanes, the rows.
#include <gtest/gtest.h>

#include "lcu/tools/champions.h"
#include "support/files.h"
#include "support/test_app.h"

namespace vorn::lcu::tools {
namespace {

using nlohmann::json;

// Every way an element can fail to have an id, a missing name, two equal names.
const char* const kSummaryFixture = R"([
  {"id": 0, "name": "零", "alias": "Zero"},
  {"id": -1, "name": "负", "alias": "Minus"},
  {"id": 1.5, "name": "半", "alias": "Half"},
  {"id": "17", "name": "字", "alias": "Text"},
  {"name": "无", "alias": "NoId"},
  {"id": 9223372036854775808, "name": "大", "alias": "Huge"},
  "not an object", null, [1],
  {"id": 22, "name": "艾希", "alias": "Ashe", "squarePortraitPath": "/x.png"},
  {"id": 7, "alias": "Nameless"},
  {"id": 103, "name": "阿狸", "alias": "Ahri"},
  {"id": 9223372036854775807, "name": "阿狸", "alias": "Second"},
  {"id": 8, "name": " 空格 ", "alias": 5},
  {"id": 1, "name": "Annie", "alias": null}
])";

// An id survives if it is an integer of at least 1 that fits in 64 signed bits; other elements are
// skipped without failing the list. A missing name and an alias that is null or a number turn into
// empty strings.
TEST(ChampionList, KeepsValidIdsAndSortsByNameBytesStably) {
  auto entries = parse_champion_list(json::parse(kSummaryFixture));
  ASSERT_TRUE(entries) << entries.error();
  // The empty name sorts first, then the one starting with a blank (0x20), then the A of Annie
  // (0x41), then the Chinese names. The two equal names keep their input order, 103 first. Names
  // are not trimmed.
  const std::vector<ChampionEntry> want = {
      {7, "", "Nameless", {}},   {8, " 空格 ", "", {}},
      {1, "Annie", "", {}},      {22, "艾希", "Ashe", {}},
      {103, "阿狸", "Ahri", {}}, {9223372036854775807, "阿狸", "Second", {}},
  };
  // UTF-8 byte order: 艾 (E8 89 BE) before 阿 (E9 98 BF).
  EXPECT_EQ(*entries, want);
}

TEST(ChampionList, ADocumentThatIsNoArrayIsInvalid) {
  // The third text is a JSON string whose content looks like an array; it is refused like the
  // other types, not parsed a second time.
  for (const char* text : {"{}", "null", "\"[]\"", "3"}) {
    EXPECT_EQ(parse_champion_list(json::parse(text)),
              std::unexpected(std::string("champion list invalid")))
        << text;
  }
  // An empty array is a valid list with no entries, so callers can tell it from the error above.
  EXPECT_EQ(parse_champion_list(json::parse("[]")), std::vector<ChampionEntry>{});
}

TEST(ChampionList, CacheFilesThatCannotBeRead) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: no file
    std::string want_error_start;
  };
  // Three layers can fail: opening the file, parsing the JSON, and checking its shape. The binary
  // case passes its length explicitly because its first byte is NUL and would end a plain C string
  // at once.
  const Case cases[] = {
      {"missing", std::nullopt, "No such file or directory (os error 2)"},
      {"truncated", R"([{"id":1,"name":"An)", "[json.exception.parse_error"},
      {"binary", std::string("\x00\xff\xfe\x01", 4), "[json.exception.parse_error"},
      {"invalid UTF-8 in a name", "[{\"id\":1,\"name\":\"\xff\"}]", "[json.exception.parse_error"},
      {"an object", "{}", "champion list invalid"},
  };
  // The case name is also the file name, so the cases do not share files, and the one without
  // content reads a path that was never written.
  for (const auto& c : cases) {
    const auto path = dir.path() / c.name;
    if (c.content) testing::write_text(path, *c.content);
    auto r = read_champion_cache(path);
    ASSERT_FALSE(r) << c.name;
    EXPECT_TRUE(r.error().starts_with(c.want_error_start)) << c.name << ": " << r.error();
  }
  // Fields are found by key, so the alphabetical order used here reads as well as any other.
  testing::write_text(dir.path() / "ok", R"([{"alias":"Annie","id":1,"name":"安妮"}])");
  EXPECT_EQ(read_champion_cache(dir.path() / "ok"),
            (std::vector<ChampionEntry>{{1, "安妮", "Annie", {}}}));
}

// The text is compared byte for byte. A default nlohmann object would write its keys sorted, with
// alias before id, so the expected order id, name, alias, positions does not come from a plain
// dump.
TEST(ChampionList, ReplyWritesEveryKeyInFieldOrder) {
  EXPECT_EQ(champions_json_body({{1, "安妮", "", {}}, {2, "", "B", {"TOP", "UTILITY"}}}),
            R"([{"id":1,"name":"安妮","alias":"","positions":[]},)"
            R"({"id":2,"name":"","alias":"B","positions":["TOP","UTILITY"]}])");
  EXPECT_EQ(champions_json_body({}), "[]");
}

TEST(PositionPayload, ExtractedBetweenTheFirstOpenAndTheNextClose) {
  struct Case {
    const char* name;
    std::string script;
    Result<std::string> want;
  };
  // The close mark is searched from behind the first open mark, so an earlier one does not count,
  // and the payload ends at the nearest close rather than the last. The text between is returned
  // unchanged, backslashes included.
  const Case cases[] = {
      {"plain", "var a=JSON.parse('{\"TOP\":{}}');", "{\"TOP\":{}}"},
      {"first open wins", "JSON.parse('a') JSON.parse('b')", "a"},
      {"empty payload", "JSON.parse('')", ""},
      {"escapes kept", R"(JSON.parse('{\"x\":1}'))", R"({\"x\":1})"},
      {"no open", "JSON.parse(\"{}\")",
       std::unexpected(std::string("champion position payload missing"))},
      {"no close", "JSON.parse('{\"TOP\":{}}",
       std::unexpected(std::string("champion position payload incomplete"))},
      {"close before open only", "') JSON.parse('x",
       std::unexpected(std::string("champion position payload incomplete"))},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_position_payload(c.script), c.want) << c.name;
}

TEST(PositionPayload, LanesInFixedOrderSupportAsUtility) {
  // The example: 12 gets TOP then UTILITY, +13 gets TOP, 0 and 14 nothing.
  auto map = parse_position_rates(
      R"({"SUPPORT":{"12":0.2,"0":0.5},"TOP":{"12":0.1,"+13":0.3,"14":0},"ARAM":{"12":1}})");
  ASSERT_TRUE(map) << map.error();
  // A lane counts when its rate is above zero, which leaves out 14. The order TOP before UTILITY
  // is the fixed one, although the payload names SUPPORT first.
  EXPECT_EQ(*map, (PositionMap{{12, {"TOP", "UTILITY"}}, {13, {"TOP"}}}));

  // The payload lists the lanes in reverse, and both UTILITY and SUPPORT name champion 1. The
  // result still follows the fixed order and holds UTILITY once.
  auto all = parse_position_rates(
      R"({"UTILITY":{"1":1},"BOTTOM":{"1":1},"MIDDLE":{"1":1},"JUNGLE":{"1":1},"TOP":{"1":1},"SUPPORT":{"1":1}})");
  ASSERT_TRUE(all);
  EXPECT_EQ(all->at(1), (std::vector<std::string>{"TOP", "JUNGLE", "MIDDLE", "BOTTOM", "UTILITY"}));

  // The keys 7 and +7 differ as JSON but give the same id, and each adds its lane, hence TOP
  // twice. Negative, malformed and overflowing ids are skipped without an error.
  auto twice = parse_position_rates(
      R"({"TOP":{"7":1,"+7":2,"-7":1,"x":1,"1e3":1," 5":1,"9223372036854775808":1}})");
  ASSERT_TRUE(twice);
  EXPECT_EQ(*twice, (PositionMap{{7, {"TOP", "TOP"}}}));
}

// Unlike a bad id, which is skipped, a bad rate or lane discards the lanes already read as well:
// the second case has a good TOP and still fails.
TEST(PositionPayload, AnyOtherShapeFailsTheWholeStep) {
  const char* const cases[] = {
      R"({"TOP":{"1":"0.5"}})",                    // a string rate
      R"({"TOP":{"1":0.5},"JUNGLE":{"2":null}})",  // a null rate
      R"({"TOP":[1]})",                            // a lane that is no object
      R"({"TOP":{"1":1},"OTHER":3})",              // an unread key that is no object
      R"({"TOP":{"1":{"x":1}}})",                  // a nested object as rate
      R"([])",                                     // not an object
      R"({"TOP":{"1":1})",                         // truncated
      "{\"TOP\":{\"\xff\":1}}",                    // invalid UTF-8
      R"({\"TOP\":{}})",                           // script escapes are not undone
  };
  for (const char* payload : cases) EXPECT_FALSE(parse_position_rates(payload)) << payload;
}

TEST(PositionPayload, DecimalIds) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> want;
  };
  // One leading sign and leading zeros are accepted, and the whole text must be digits after that.
  // Zero and negative numbers parse here; parse_position_rates drops them later. The minimum comes
  // from numeric_limits because C++ reads the minus as an operator on a literal that does not fit.
  const Case cases[] = {
      {"0", 0},
      {"+13", 13},
      {"-5", -5},
      {"007", 7},
      {"9223372036854775807", 9223372036854775807},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"1.0", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"++1", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_decimal_id(c.text), c.want) << c.text;
}

TEST(ChampionRows, BothWays) {
  const std::vector<ChampionEntry> entries = {{5, "b", "B", {"TOP"}}, {3, "a", "", {}}};
  // Rows carry id and name alone and keep the order of the entries; nothing is sorted here.
  EXPECT_EQ(champion_rows(entries), (std::vector<career_store::ChampionRow>{{5, "b"}, {3, "a"}}));
  // On the way back alias and positions are empty, since a row has no place for them.
  EXPECT_EQ(champions_from_rows({{3, "a"}, {5, "b"}}),
            (std::vector<ChampionEntry>{{3, "a", "", {}}, {5, "b", "", {}}}));

  // The merge replaces positions instead of adding to them: entry 1 is absent from the map and
  // loses its old lane, entry 2 gets MIDDLE.
  std::vector<ChampionEntry> merged = {{1, "x", "", {"stale"}}, {2, "y", "", {}}};
  merge_positions(merged, {{2, {"MIDDLE"}}});
  EXPECT_TRUE(merged[0].positions.empty());
  EXPECT_EQ(merged[1].positions, std::vector<std::string>{"MIDDLE"});
}

}  // namespace
}  // namespace vorn::lcu::tools
