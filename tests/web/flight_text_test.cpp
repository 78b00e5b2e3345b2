/*
 * Checks two steps that turn a page into JSON values. The first finds marked script calls, decodes
 * the string literal in each and ends each decoded text with a line feed; the second reads such
 * text line by line and keeps the arrays and objects found after the first colon. Both skip a
 * malformed piece and go on with the next one. The tests feed each step by hand, so a failure
 * points to one of them.
 */
#include "web/flight_text.h"

#include <gtest/gtest.h>

#include <string>

#include "util/utf8.h"
#include "web/flight_rows.h"

namespace vorn::web {
namespace {

// Stops right after the comma, so a case can put white space, a quote or something wrong at the
// very place where the literal should begin.
const std::string kM = "self.__next_f.push([1,";

TEST(FlightText, CutsAndDecodesTheChunks) {
  struct Case {
    const char* name;
    std::string page;
    std::string want;
  };
  const Case cases[] = {
      {"no chunk", "<html>self.__next_f.push([0,\"x\"])</html>", ""},
      {"space after the comma, escaped line feed", kM + " \"a\\nb\"])", "a\nb\n"},
      {"all white space kinds skipped", kM + " \t\n\f\r\"x\"])", "x\n"},
      {"every simple escape", kM + R"("\"\\\/\b\f\n\r\t"]))", "\"\\/\b\f\n\r\t\n"},
      {"\\u escapes and a surrogate pair", kM + R"("\u0041\u00e9\ud83d\ude00"]))",
       "A\xC3\xA9\xF0\x9F\x98\x80\n"},
      {"other character before the quote", kM + "x\"a\"])" + kM + "\"b\"])", "b\n"},
      {"a digit before the quote: literal not looked at", kM + "2,\"a\"])", ""},
      {"invalid escape skipped, next chunk read", kM + R"("a\qb"])" + kM + "\"c\"])", "c\n"},
      {"bad hex in \\u", kM + R"("\u00g0"])" + kM + "\"c\"])", "c\n"},
      {"lone high surrogate", kM + R"("\ud83dx"])" + kM + "\"c\"])", "c\n"},
      {"high surrogate then a non-low escape", kM + R"("\ud83d\u0041"])", ""},
      {"lone low surrogate", kM + R"("\ude00"])", ""},
      {"raw control character", kM + "\"a\tb\"])" + kM + "\"c\"])", "c\n"},
      {"raw DEL is allowed", kM + "\"a\x7F\"])", "a\x7F\n"},
      {"raw non-ASCII copied", kM + "\"\xE5\x9C\xBA\"])", "\xE5\x9C\xBA\n"},
      {"empty literal", kM + "\"\"])", "\n"},
      {"ends right after the marker", "x" + kM + "\"a\"])" + kM, "a\n"},
      {"ends after marker and white space", kM + "\"a\"])" + kM + "  \n", "a\n"},
      {"ends at the opening quote", kM + "\"a\"])" + kM + "\"", "a\n"},
      {"ends inside a literal", kM + "\"a\"])" + kM + "\"bc", "a\n"},
      {"ends after a backslash", kM + "\"a\"])" + kM + "\"b\\", "a\n"},
      {"escaped quote does not close", kM + R"("a\"b"]))", "a\"b\n"},
      {"marker inside a literal is content", kM + "\"" + "self.__next_f.push([1,\\\"z\\\"\"])",
       "self.__next_f.push([1,\"z\"\n"},
      {"marker right after a marker loses its first letter", kM + kM + "\"a\"])", ""},
      {"bootstrap, 2 and 3 calls ignored",
       "self.__next_f.push([0])self.__next_f.push([2,\"x\"])self.__next_f.push([ 1,\"y\"])", ""},
      {"a row split over two chunks gives two lines", kM + R"("1:{\"a\":")])" + kM + R"("1}\n"]))",
       "1:{\"a\":\n1}\n\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(collect_flight_text(c.page), c.want) << c.name;
  }
}

TEST(FlightText, InvalidUtf8RepairedByTheCallerReadsAsReplacement) {
  // The byte 0xFF is never valid UTF-8 and is replaced before the collector sees the page. The
  // literal is split after it because the b would otherwise be read as another hex digit.
  const std::string page = util::utf8::to_lossy(kM + "\"a\xFF" + "b\"])");
  EXPECT_EQ(collect_flight_text(page),
            "a\xEF\xBF\xBD"
            "b\n");
}

TEST(FlightRows, ReadsJsonPayloadsOnly) {
  using nlohmann::json;
  struct Case {
    const char* name;
    std::string flight;
    std::vector<json> want;
  };
  // In "a:b:[1]" the payload is "b:[1]", which starts with neither bracket nor brace, so the row
  // is dropped. The bytes E3 80 80 are U+3000, a space outside ASCII that is accepted before a
  // value. 1e400 does not fit a double and costs only its own row.
  const Case cases[] = {
      {"empty", "", {}},
      {"array and object rows", "0:[1,2]\n1:{\"a\":1}\n", {json::array({1, 2}), {{"a", 1}}}},
      {"later duplicate wins", "a:{\"b\":1,\"b\":2}\n", {{{"b", 2}}}},
      {"white space after the colon, Unicode too", "a:  \t\xE3\x80\x80[1]\n", {json::array({1})}},
      {"JSON white space after the value", "a:[1] \t\r\n", {json::array({1})}},
      {"text after the value", "a:[1] x\nb:[2]\n", {json::array({2})}},
      {"no colon", "[1]\nb:[2]\n", {json::array({2})}},
      {"first colon is the split", "a:b:[1]\nc:{\"k\":\"x:y\"}\n", {{{"k", "x:y"}}}},
      {"string, module ref, length-prefixed text, symbol skipped",
       "1:\"s\"\n2:I[\"x\"]\n3:T5,hello\n4:\"$Sreact\"\n5:[3]\n",
       {json::array({3})}},
      {"CRLF rows", "a:[1]\r\nb:[2]\r\n", {json::array({1}), json::array({2})}},
      {"last line without a line feed", "a:[1]\nb:[2]", {json::array({1}), json::array({2})}},
      {"broken JSON skipped", "a:[1,\nb:{\"x\":}\nc:[]\n", {json::array()}},
      {"number beyond the double range", "a:[1e400]\nb:[1]\n", {json::array({1})}},
      {"nothing after the colon", "a:\nb:   \n", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_flight_rows(c.flight), c.want) << c.name;
  }
}

TEST(FlightRows, KeepsNumberKindsAndSortsMembers) {
  const auto rows =
      parse_flight_rows("a:[1,-1,1.0,18446744073709551615,-0]\nb:{\"b\":1,\"a\":2}\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0][0].is_number_unsigned());
  // is_number_integer is also true for unsigned values, so the second half is needed to prove that
  // -1 is held as signed.
  EXPECT_TRUE(rows[0][1].is_number_integer() && !rows[0][1].is_number_unsigned());
  EXPECT_TRUE(rows[0][2].is_number_float());
  // 18446744073709551615 is 2^64 - 1, the largest value that fits without falling back to a float.
  EXPECT_TRUE(rows[0][3].is_number_unsigned());
  EXPECT_TRUE(rows[0][4].is_number_integer());  // written without fraction: an integer
  // The row is written with b first; the json object keeps its keys sorted, so iteration starts at
  // a.
  EXPECT_EQ(rows[1].begin().key(), "a");
}

TEST(FlightRows, DepthLimitCheckedWhileReading) {
  // nested(2, '[', ']') gives "a:[[]]" and a line feed.
  auto nested = [](int levels, char open, char close) {
    return "a:" + std::string(levels, open) + std::string(levels, close) + "\n";
  };
  // 127 levels are the deepest accepted and 128 the first refused, so the two checks pin the limit
  // from both sides.
  EXPECT_EQ(parse_flight_rows(nested(127, '[', ']')).size(), 1u);
  EXPECT_TRUE(parse_flight_rows(nested(128, '[', ']')).empty());
  std::string objects = "a:";
  // Objects count towards the same limit: 128 of them around the number 1 are refused.
  for (int i = 0; i < 128; ++i) objects += "{\"k\":";
  objects += "1" + std::string(128, '}') + "\n";
  EXPECT_TRUE(parse_flight_rows(objects).empty());
  // 100,000 levels: refused at the limit, so no deep tree and no deep recursion.
  const auto rows = parse_flight_rows(nested(100000, '[', ']') + "b:[1]\n");
  // The row after the refused one must still be read.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], nlohmann::json::array({1}));
}

}  // namespace
}  // namespace vorn::web
