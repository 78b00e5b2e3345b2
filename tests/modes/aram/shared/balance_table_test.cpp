// The ARAM balance table without a server: the conversion of one stored entry,
// the content server's answer turned into a table, and the cache file's writer
// and strict reader.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "modes/aram/shared/balance.h"

namespace vorn::modes::aram::shared::balance {
namespace {

using nlohmann::json;

// The first member present decides, even when its value is unusable: a null title gives an empty
// title although name holds "X", and a win of true gives an empty rate although winrate holds "9".
// A fallback is read just when the preferred member is absent.
TEST(ParseBuffEntry, ReadsTheDocumentedMembersInTheirOrderOfPreference) {
  struct Case {
    const char* name;
    const char* entry;
    const char* title;
    const char* win;
    const char* pick;
    const char* buff;
  };
  // A numeric rate becomes its JSON text, so 50 gives "50" while 50.0 keeps its fraction as
  // "50.0". A text rate such as "8%" passes through unchanged. An entry that is not an object is
  // no error: its fields come out empty.
  const Case cases[] = {
      {"fallback members", R"({"name":"X","winrate":51.2,"pickrate":"8%","content":"Y"})", "X",
       "51.2", "8%", "Y"},
      {"title null hides name", R"({"title":null,"name":"X"})", "", "", "", ""},
      {"integer rate has no fraction", R"({"win":50,"pick":50.0})", "", "50", "50.0", ""},
      {"present win decides even when not a rate", R"({"win":true,"winrate":"9"})", "", "", "", ""},
      {"numeric buff is empty and content is not read", R"({"buff":3,"content":"Y"})", "", "", "",
       ""},
      {"miaoshu last", R"({"miaoshu":"M","title":"T","pick":"1"})", "T", "", "1", "M"},
      {"not an object", R"([1,2])", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto entry = json::parse(c.entry);
    // The id is taken from this argument; none of these entries holds a heroid, and the array
    // could not.
    auto dto = parse_buff_entry("103", entry);
    EXPECT_EQ(dto.champion_id, "103");
    EXPECT_EQ(dto.title, c.title);
    EXPECT_EQ(dto.win_rate, c.win);
    EXPECT_EQ(dto.pick_rate, c.pick);
    EXPECT_EQ(dto.buff, c.buff);
    // The entry is kept whole in raw whatever its shape, so members the conversion passed over are
    // still there.
    EXPECT_EQ(dto.raw, entry);
  }
}

TEST(ParseBuffEntry, WritesTheSixKeysInOrder) {
  // The dump goes through ordered_json because plain json sorts object keys and would put buff
  // ahead of championId, hiding the order under test.
  auto dto = parse_buff_entry("-5", json::parse(R"({"title":"T","win":"1","z":[1]})"));
  EXPECT_EQ(nlohmann::ordered_json(dto).dump(),
            R"({"championId":"-5","title":"T","winRate":"1","pickRate":"","buff":"",)"
            R"("raw":{"title":"T","win":"1","z":[1]}})");
}

TEST(TableFromAnswer, RejectsAnswersThatAreNotTheDocumentedShape) {
  struct Case {
    const char* name;
    const char* answer;
    const char* error;
  };
  // The code must be the integer 1. nlohmann compares 1.0 and 1 as equal, so a plain comparison
  // would let the first case through; the type has to be checked too. An absent data member and a
  // null one give different errors.
  const Case cases[] = {
      {"code 1.0", R"({"code":1.0,"data":{}})", "aram buff api failed"},
      {"code text", R"({"code":"1","data":{}})", "aram buff api failed"},
      {"code 0", R"({"code":0,"data":{}})", "aram buff api failed"},
      {"code missing", R"({"data":{}})", "aram buff api failed"},
      {"answer not an object", R"([1])", "aram buff api failed"},
      {"data missing", R"({"code":1})", "aram data missing"},
      {"data null", R"({"code":1,"data":null})", "aram data not object"},
      {"data array", R"({"code":1,"data":[{"heroid":1}]})", "aram data not object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = table_from_answer(json::parse(c.answer), "src", 1);
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error(), c.error);
  }
}

// Unusable entries are dropped one by one without failing the table. The heroid becomes the key as
// it is written: the number 103 and the text "103" meet in one key, where the later entry "second"
// wins, while "" and " 7 " are kept untrimmed.
TEST(TableFromAnswer, KeysEntriesByHeroidAndSkipsTheUnusable) {
  // Entries c, d, e, f and j leave no key: a fraction, a boolean, no heroid, no object, and
  // 18446744073709551615, which is above the signed 64-bit range. The numeric banben is no text,
  // so the version falls back to "unknown".
  const auto answer = json::parse(R"({"code":1,"data":{
      "banben":7,
      "a":{"heroid":103,"title":"first"},
      "b":{"heroid":"103","title":"second"},
      "c":{"heroid":12.5},
      "d":{"heroid":true},
      "e":{"title":"no heroid"},
      "f":"not an object",
      "g":{"heroid":-5},
      "h":{"heroid":""},
      "i":{"heroid":" 7 "},
      "j":{"heroid":18446744073709551615}}})");
  auto table = table_from_answer(answer, "https://x/index.php", 42);
  ASSERT_TRUE(table) << table.error();
  EXPECT_EQ(table->version, "unknown");
  EXPECT_EQ(table->source, "https://x/index.php");
  EXPECT_EQ(table->updated_at_unix, 42u);
  EXPECT_EQ(table->champions, json::parse(R"({"103":{"heroid":"103","title":"second"},
      "-5":{"heroid":-5},"":{"heroid":""}," 7 ":{"heroid":" 7 "}})"));
}

// An answer without champions is a success with an empty table, not a failure.
TEST(TableFromAnswer, OnlyBanbenGivesAnEmptyTableWithItsVersion) {
  auto table = table_from_answer(json::parse(R"({"code":1,"data":{"banben":"v14"}})"), "s", 0);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->version, "v14");
  EXPECT_TRUE(table->champions.empty());
}

TEST(CacheFile, WritesCompactKeysInOrderAndReadsItBack) {
  AramCacheFile table{"v1", "https://h/index.php", 1700000000,
                      json::parse(R"({"103":{"heroid":103,"win":"52%"}})")};
  // Comparing the bytes fixes the key order and the lack of spaces, which the round trip below
  // would not notice, as the reader does not depend on either.
  const auto bytes = write_cache_file(table);
  EXPECT_EQ(bytes, R"({"version":"v1","source":"https://h/index.php","updated_at_unix":1700000000,)"
                   R"("champions":{"103":{"heroid":103,"win":"52%"}}})");
  auto back = read_cache_file(bytes);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, table);
}

TEST(CacheFile, ReadsStrictly) {
  struct Case {
    const char* name;
    const char* text;
    bool readable;
  };
  // A repeated key is refused at the top level and inside champions, yet the unknown x may appear
  // twice. Champion values are not checked, so null is accepted. Optional members may be missing
  // but not of the wrong type: a time of -1 or "1" makes the whole file unreadable.
  const Case cases[] = {
      {"version and champions only", R"({"version":"v","champions":{}})", true},
      {"unknown keys ignored", R"( {"x":1,"version":"v","x":2,"champions":{"1":null}} )", true},
      {"no champions", R"({"version":"v"})", false},
      {"no version", R"({"champions":{}})", false},
      {"version twice", R"({"version":"v","version":"w","champions":{}})", false},
      {"champion key twice", R"({"version":"v","champions":{"1":{},"1":{}}})", false},
      {"text after the object", R"({"version":"v","champions":{}}x)", false},
      {"truncated", R"({"version":"v","champions":{"1":{"heroid":)", false},
      {"negative time", R"({"version":"v","updated_at_unix":-1,"champions":{}})", false},
      {"time as text", R"({"version":"v","updated_at_unix":"1","champions":{}})", false},
      {"champions not an object", R"({"version":"v","champions":[]})", false},
      {"source not a text", R"({"version":"v","source":1,"champions":{}})", false},
      {"empty file", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = read_cache_file(c.text);
    EXPECT_EQ(table.has_value(), c.readable) << (table ? "" : table.error());
  }
  // Leaving out source and time gives "" and 0, and a champion value that is an array comes back
  // unchanged.
  auto defaults = read_cache_file(R"({"version":"v","champions":{"7":[1,{"a":null}]}})");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->source, "");
  EXPECT_EQ(defaults->updated_at_unix, 0u);
  EXPECT_EQ(defaults->champions["7"], json::parse(R"([1,{"a":null}])"));
}

}  // namespace
}  // namespace vorn::modes::aram::shared::balance
