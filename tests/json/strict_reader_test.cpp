/*
 * Checks the strict text reader, mostly through two records of the client interface and partly by
 * calling it directly. The helpers build valid texts, and the cases damage one spot each to see
 * which fault is named and where. Columns count bytes from 1, and a fault found before anything is
 * consumed can name column 0. Any change to the helper texts shifts the expected columns.
 */
#include "json/strict_reader.h"

#include <gtest/gtest.h>

#include "lcu/api/records.h"

namespace vorn::json {
namespace {

using lcu::api::MatchDetailDto;
using lcu::api::RankInfoDto;

// This text is 59 characters long, and the places expected below are computed from that.
const std::string kQueue = R"({"tier":"GOLD","division":"II","lp":10,"wins":1,"losses":2})";

// With the defaults the whole text has 8 + 59 + 8 + 59 + 1 = 135 characters, so a member missing
// from the outer record is reported at column 135 and a character behind it at 136.
std::string rank_text(const std::string& solo = kQueue, const std::string& flex = kQueue) {
  return R"({"solo":)" + solo + R"(,"flex":)" + flex + "}";
}

// Replaces only the first match and returns the text unchanged if there is none, so a fragment
// with a typing error leaves a case undamaged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(StrictRankReader, ErrorTextsNameTheFaultAndItsPlace) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;  // empty: reads
  };
  // Numbers are placed at their last character: the queue starts after 8 columns, its "lp" value
  // after 36 more, so a 19-digit number ends at 63. A missing member is placed at the brace
  // closing its record, a duplicate at the closing quote of the repeated key. Keys are matched by
  // exact case, so "Solo" is merely an unknown member.
  const Case cases[] = {
      {"null", "null", "invalid type: null, expected struct RankInfoDto at line 1 column 4"},
      {"empty text", "", "EOF while parsing a value at line 1 column 0"},
      {"array", "[]", "invalid type: sequence, expected struct RankInfoDto at line 1 column 0"},
      {"valid", rank_text(), ""},
      {"extra member is ignored", replaced(rank_text(), "{", R"({"x":[1,{"y":null}],)"), ""},
      {"line break behind", rank_text() + "\r\n \t", ""},
      {"capital key is an extra member", replaced(rank_text(), "\"solo\"", "\"Solo\""),
       "missing field `solo` at line 1 column 135"},
      {"lp above i64", rank_text(replaced(kQueue, "\"lp\":10", "\"lp\":9223372036854775808")),
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 63"},
      {"lp as float", rank_text(replaced(kQueue, "\"lp\":10", "\"lp\":75.0")),
       "invalid type: floating point `75.0`, expected i64 at line 1 column 48"},
      {"duplicate record key",
       R"({"solo":)" + kQueue + R"(,"solo":)" + kQueue + R"(,"flex":)" + kQueue + "}",
       "duplicate field `solo` at line 1 column 74"},
      {"tier as integer", rank_text(replaced(kQueue, "\"GOLD\"", "5")),
       "invalid type: integer `5`, expected a string at line 1 column 17"},
      {"lp as string with quote", rank_text(replaced(kQueue, "10", R"("x\"y")")),
       R"(invalid type: string "x\"y", expected i64 at line 1 column 50)"},
      {"queue lacks losses", rank_text(replaced(kQueue, ",\"losses\":2", "")),
       "missing field `losses` at line 1 column 56"},
      {"character behind", rank_text() + "x", "trailing characters at line 1 column 136"},
      {"queue as array", rank_text("[]"),
       "invalid type: sequence, expected struct RankQueueDto at line 1 column 8"},
      {"unclosed", "{\"solo\":", "EOF while parsing a value at line 1 column 8"},
      {"missing colon", "{\"solo\" 1}", "expected `:` at line 1 column 9"},
      {"number key", "{1:2}", "key must be a string at line 1 column 2"},
      {"second line", "{\n\"solo\": nul}", "expected ident at line 2 column 12"},
  };
  for (const auto& c : cases) {
    auto got = RankInfoDto::deserialize(c.text);
    if (c.want.empty()) {
      EXPECT_TRUE(got.has_value()) << c.name << ": " << (got ? "" : got.error());
    } else {
      ASSERT_FALSE(got.has_value()) << c.name;
      EXPECT_EQ(got.error(), c.want) << c.name;
    }
  }
}

TEST(StrictRankReader, TrailingCommaInsideTheRecord) {
  const std::string whole = rank_text();
  // The comma replaces the last brace at column 135, and the fault is placed at the brace behind
  // it.
  const std::string text = whole.substr(0, whole.size() - 1) + ",}";
  EXPECT_EQ(RankInfoDto::deserialize(text).error(), "trailing comma at line 1 column 136");
  // A member the record does not know is skipped, but its syntax is still checked: the fault in
  // its list comes before the wrong type of "solo".
  std::string list = R"({"x":[1,],"solo":1})";
  EXPECT_EQ(RankInfoDto::deserialize(list).error(), "trailing comma at line 1 column 9");
}

TEST(StrictRankReader, ReadsValues) {
  // Only the second queue is changed, which shows that the two members are not mixed up.
  auto got = RankInfoDto::deserialize(rank_text(kQueue, replaced(kQueue, "GOLD", "IRON")));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->solo.tier, "GOLD");
  EXPECT_EQ(got->solo.division, "II");
  EXPECT_EQ(got->solo.lp, 10);
  EXPECT_EQ(got->solo.losses, 2);
  EXPECT_EQ(got->flex.tier, "IRON");
}

// A detail written by the program itself, then taken apart by the cases.
std::string participant_text() {
  // The cases cut out or replace exact pieces of this text, commas included, so its spelling and
  // member order must stay in step with them.
  return R"({"puuid":"p1","riotId":"A#1","championId":1,"teamId":100,"kills":2,"deaths":3,)"
         R"("assists":4,"cs":5,"win":true,"itemIds":[1,0],"augmentIds":[7],"spell1Id":4,)"
         R"("spell2Id":14,"champLevel":18,"goldEarned":9000,"damageToChampions":12000,)"
         R"("visionScore":20,"performanceScore":8.5})";
}

std::string detail_text(
    const std::string& participant = participant_text(),
    const std::string& teams =
        R"([{"teamId":100,"towerKills":3,"dragonKills":null,"baronKills":1,"inhibitorKills":0}])",
    const std::string& tail = R"(,"hasAugmentData":true)") {
  // An empty teams argument leaves the whole member out rather than writing an empty list. The
  // tail is added as it is and must bring its own leading comma.
  return R"({"gameId":42,"queueId":450,"queueKey":"aram","gameCreation":1,"gameDuration":1200,)"
         R"("participants":[)" +
         participant + "]" + (teams.empty() ? "" : ",\"teams\":" + teams) + tail + "}";
}

TEST(StrictDetailReader, DefaultsAndRoundTrip) {
  auto full = MatchDetailDto::deserialize(detail_text());
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->game_id, 42u);
  ASSERT_EQ(full->teams.size(), 1u);
  EXPECT_EQ(full->teams[0].tower_kills, 3);
  // A null count reads as an empty optional, not as zero.
  EXPECT_EQ(full->teams[0].dragon_kills, std::nullopt);
  EXPECT_TRUE(full->has_augment_data);
  // What the writer writes reads back to the same record.
  auto again = MatchDetailDto::deserialize(nlohmann::ordered_json(*full).dump());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *full);

  auto bare = MatchDetailDto::deserialize(detail_text(participant_text(), "", ""));
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_TRUE(bare->teams.empty());
  EXPECT_FALSE(bare->has_augment_data);

  std::string lean = participant_text();
  // Each piece is removed together with the comma before it, so the text stays valid JSON. Were
  // one not found, its value would remain and the checks on the defaults would fail.
  for (const char* key :
       {R"(,"augmentIds":[7])", R"(,"goldEarned":9000)", R"(,"damageToChampions":12000)",
        R"(,"visionScore":20)", R"(,"performanceScore":8.5)"})
    lean = replaced(lean, key, "");
  auto defaults = MatchDetailDto::deserialize(detail_text(lean));
  ASSERT_TRUE(defaults) << defaults.error();
  const auto& p = defaults->participants.at(0);
  EXPECT_TRUE(p.augment_ids.empty());
  EXPECT_EQ(p.gold_earned, 0);
  EXPECT_EQ(p.damage_to_champions, 0);
  EXPECT_EQ(p.vision_score, 0);
  EXPECT_EQ(p.performance_score, 0.0);

  // A decimal member also takes a number written without a point.
  auto score7 = MatchDetailDto::deserialize(detail_text(replaced(participant_text(), "8.5", "7")));
  ASSERT_TRUE(score7);
  EXPECT_EQ(score7->participants[0].performance_score, 7.0);
}

TEST(StrictDetailReader, RefusesWholeRecord) {
  struct Case {
    std::string name;
    std::string text;
    std::string want_prefix;  // the message; the place follows it
  };
  const std::string p = participant_text();
  // Prefixes are compared because most columns depend on the length of the participant text. With
  // two members missing, the one first in the table is named. A null still marks its key as seen,
  // so a second null for the same key is a duplicate. "-0" counts as a decimal and is refused for
  // an integer.
  const Case cases[] = {
      {"participant without champLevel", detail_text(replaced(p, R"(,"champLevel":18)", "")),
       "missing field `champLevel` at line 1 column "},
      {"missing puuid reported before kills",
       detail_text(replaced(replaced(p, R"("puuid":"p1",)", ""), R"("kills":2,)", "")),
       "missing field `puuid` at line 1 column "},
      {"team without teamId", detail_text(p, R"([{"towerKills":1}])"),
       "missing field `teamId` at line 1 column "},
      {"duplicate null count",
       detail_text(p, R"([{"teamId":1,"towerKills":null,"towerKills":null}])"),
       "duplicate field `towerKills` at line 1 column "},
      {"kills as float", detail_text(replaced(p, R"("kills":2)", R"("kills":3.0)")),
       "invalid type: floating point `3.0`, expected i64 at line 1 column "},
      {"kills as -0", detail_text(replaced(p, R"("kills":2)", R"("kills":-0)")),
       "invalid type: floating point `-0.0`, expected i64 at line 1 column "},
      {"negative game id", replaced(detail_text(), R"("gameId":42)", R"("gameId":-1)"),
       "invalid value: integer `-1`, expected u64 at line 1 column 12"},
      {"item list null", detail_text(replaced(p, "[1,0]", "null")),
       "invalid type: null, expected a sequence at line 1 column "},
      {"item list with text", detail_text(replaced(p, "[1,0]", R"(["3078"])")),
       R"(invalid type: string "3078", expected i64 at line 1 column )"},
      {"win as null", detail_text(replaced(p, R"("win":true)", R"("win":null)")),
       "invalid type: null, expected a boolean at line 1 column "},
      {"score as text", detail_text(replaced(p, "8.5", R"("8.5")")),
       R"(invalid type: string "8.5", expected f64 at line 1 column )"},
      {"character behind", detail_text() + " x", "trailing characters at line 1 column "},
      {"participants as map", replaced(detail_text(), "[" + p + "]", "{}"),
       "invalid type: map, expected a sequence at line 1 column "},
  };
  for (const auto& c : cases) {
    auto got = MatchDetailDto::deserialize(c.text);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_TRUE(got.error().starts_with(c.want_prefix)) << c.name << ": " << got.error();
  }
  EXPECT_TRUE(MatchDetailDto::deserialize(detail_text() + "\n"));
}

TEST(StrictDetailReader, PlaceOfRecordFaults) {
  // A fault inside a participant is placed where the participant ends.
  std::string p = replaced(participant_text(), R"(,"champLevel":18)", "");
  std::string text = detail_text(p);
  // The first "}]" closes the participant, as the teams come later. find counts from 0 and columns
  // from 1, so adding one gives the column of the brace.
  auto end_of_participant = text.find("}]") + 1;
  EXPECT_EQ(MatchDetailDto::deserialize(text).error(),
            "missing field `champLevel` at line 1 column " + std::to_string(end_of_participant));
}

TEST(FloatText, ShortestForm) {
  struct Case {
    double value;
    std::string want;
  };
  // Plain digits are used up to 1e15 and down to 0.0001 here, while 1e16 and 1.5e-7 switch to an
  // exponent. A form without an exponent always keeps a digit behind the point, as in "3.0".
  const Case cases[] = {{3.0, "3.0"},       {-0.0, "-0.0"},     {0.1, "0.1"},
                        {75.5, "75.5"},     {1e16, "1e16"},     {1e15, "1000000000000000.0"},
                        {1.5e-7, "1.5e-7"}, {0.0001, "0.0001"}, {123.456, "123.456"}};
  for (const auto& c : cases) EXPECT_EQ(float_text(c.value), c.want) << c.want;
}

TEST(StrictReader, DeepNestingIsRefusedNotFatal) {
  // The deep value belongs to an unknown member, so the limit has to hold while skipping too. The
  // fault must come back as an ordinary error, not as an exhausted stack.
  std::string deep = R"({"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  auto got = RankInfoDto::deserialize(deep);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().starts_with("recursion limit exceeded")) << got.error();
}

TEST(StrictReader, StringEscapes) {
  // The two escapes D83D and DE00 form one character: 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600,
  // written as the four bytes F0 9F 98 80.
  StrictReader r(R"("a\u00e9\ud83d\ude00\n")");
  auto s = r.read_string();
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(*s, "a\xC3\xA9\xF0\x9F\x98\x80\n");
  StrictReader lone(R"("\udc00")");
  EXPECT_EQ(lone.read_string().error(), "lone leading surrogate in hex escape at line 1 column 7");
  // The bad byte is at column 2, but the error names column 3, the closing quote.
  StrictReader bad("\"\xff\"");
  EXPECT_EQ(bad.read_string().error(), "invalid unicode code point at line 1 column 3");
}

TEST(StrictReader, StringFaultsAndTheirPlaces) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;  // the error text
  };
  const std::string eof = "EOF while parsing a string at line 1 column ";
  const std::string lone = "lone leading surrogate in hex escape at line 1 column ";
  const std::string no_low = "unexpected end of hex escape at line 1 column ";
  const Case cases[] = {
      {"no closing quote", R"("abc)", eof + "4"},
      {"ends after a backslash", R"("a\)", eof + "3"},
      {"ends inside \\u", R"("\u12)", eof + "5"},
      {"fewer than four bytes to the end", R"("\u12")", eof + "6"},
      {"the closing quote read as a hex digit", R"("\u12"})", "invalid escape at line 1 column 6"},
      {"unknown escape", R"("a\qb")", "invalid escape at line 1 column 4"},
      {"bad hex digit", R"("\u00g0")", "invalid escape at line 1 column 6"},
      {"low surrogate alone", R"("\udc00")", lone + "7"},
      {"high surrogate then a letter", R"("\ud83dx")", no_low + "8"},
      {"high surrogate then the closing quote", R"("\ud83d")", no_low + "8"},
      {"high surrogate then another escape", R"("\ud83d\n")", no_low + "9"},
      {"high surrogate then a non-low \\u", R"("\ud83d\u0041")", lone + "13"},
      {"high surrogate then a bad hex digit", R"("\ud83d\u00x0")",
       "invalid escape at line 1 column 12"},
      {"ends after a high surrogate", R"("\ud83d)", eof + "7"},
      {"ends after a high surrogate's backslash", R"("\ud83d\)", eof + "8"},
      {"raw tab", "\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"raw line feed starts line 2", "\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"a key with a bad escape", R"({"a\x":1})", "invalid escape at line 1 column 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StrictReader r(c.text);
    std::string error;
    if (c.text.starts_with('{')) {
      // Keys are decoded by the same rules as values, so a bad escape in a key gives the same
      // message. In this case the fault is met before the value is reached.
      auto got = r.read_map([](std::string, StrictReader& v) -> Result<void> {
        VORN_TRY_VOID(v.read_i64());
        return {};
      });
      ASSERT_FALSE(got);
      error = got.error();
    } else {
      auto got = r.read_string();
      ASSERT_FALSE(got) << *got;
      error = got.error();
    }
    EXPECT_EQ(error, c.want);
  }
  // The first piece is a raw literal, so its backslashes reach the reader as escapes; the second
  // is an ordinary one, so it adds real bytes and the closing quote. Upper-case hex digits are
  // accepted, and the byte 7F may stand unescaped.
  StrictReader kept(R"("\/\b\f\r\t\"\\\uD83D\uDE00\u00E9)"
                    "\x7f\xe7\x89\xa9\"");
  auto s = kept.read_string();
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(*s, "/\b\f\r\t\"\\\xF0\x9F\x98\x80\xC3\xA9\x7F\xE7\x89\xA9");
}

}  // namespace
}  // namespace vorn::json
