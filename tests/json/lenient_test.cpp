/*
 * Checks the forgiving readers that look into parsed JSON and answer with an empty result, a null
 * pointer or a default instead of failing. Texts go through parse first, since its treatment of
 * "-0" decides what the integer readers see. Values are then reached by a slash-separated pointer
 * or directly, and read as signed or unsigned integers. The last test covers the parser's own
 * message and its two zeros.
 */
#include "json/lenient.h"

#include <gtest/gtest.h>

#include "json/parse.h"

namespace vorn::json {
namespace {

// The integer readers over texts as the League client sends them.
TEST(Lenient, IntegerMembersOfParsedAnswers) {
  struct Case {
    const char* name;
    const char* value;
    std::optional<std::int64_t> i64;
    std::optional<std::uint64_t> u64;
  };
  // A number counts as an integer by how it is written, not by its value, so 3.0 and 1e3 give
  // nothing. 9223372036854775808 is one above the signed maximum and is read only as unsigned;
  // negative numbers are read only as signed.
  const Case cases[] = {
      {"zero", "0", 0, 0},
      {"minus zero is no integer", "-0", std::nullopt, std::nullopt},
      {"minus zero with spaces", " -0 ", std::nullopt, std::nullopt},
      {"negative", "-7", -7, std::nullopt},
      {"fraction", "3.0", std::nullopt, std::nullopt},
      {"minus zero point zero", "-0.0", std::nullopt, std::nullopt},
      {"exponent", "1e3", std::nullopt, std::nullopt},
      {"above i64", "9223372036854775808", std::nullopt, 9223372036854775808u},
      {"lowest i64", "-9223372036854775808", INT64_MIN, std::nullopt},
      {"text of digits", "\"5\"", std::nullopt, std::nullopt},
      {"null", "null", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = parse(std::string(R"({"a":{"b":)") + c.value + "}}");
    ASSERT_TRUE(parsed.has_value()) << c.name;
    EXPECT_EQ(i64_at(*parsed, "/a/b"), c.i64) << c.name;
    EXPECT_EQ(as_u64(at(*parsed, "/a/b")), c.u64) << c.name;
    // Inside arrays too.
    auto list = parse(std::string("[") + c.value + "]");
    EXPECT_EQ(as_i64(&list->at(0)), c.i64) << c.name;
  }
}

TEST(Lenient, PointersAndMembers) {
  auto v = parse(R"({"gameData":{"queue":{"id":450},"list":[1]},"":{"x":1}})").value();
  struct Case {
    const char* pointer;
    bool found;
  };
  // The empty pointer names the whole value, and "//x" passes through the member whose key is
  // empty. Array positions are not followed, so "/gameData/list/0" finds nothing although the list
  // has an element.
  const Case cases[] = {
      {"", true},
      {"/gameData/queue/id", true},
      {"/gameData/queue/id/x", false},
      {"/gameData/list/0", false},
      {"/missing", false},
      {"//x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(at(v, c.pointer) != nullptr, c.found) << c.pointer;
  // The member exists but is an object; a wrong type gives the same default as a missing member.
  EXPECT_EQ(i64_or_0(v, "gameData"), 0);
  EXPECT_EQ(text_or_empty(v, "gameData"), "");
  EXPECT_EQ(member(nlohmann::json::array(), "x"), nullptr);
}

TEST(Lenient, ParseGivesTheParsersMessage) {
  auto bad = parse("{oops");
  ASSERT_FALSE(bad.has_value());
  EXPECT_NE(bad.error().find("parse error"), std::string::npos) << bad.error();
  EXPECT_EQ(parse("-0")->dump(), "-0.0");
  EXPECT_EQ(parse("0")->dump(), "0");
}

}  // namespace
}  // namespace vorn::json
