/*
 * Checks the scanners that step over raw JSON text without parsing it. One passes a string, one
 * passes a bracketed value and one finds where nesting reaches a given level. Brackets inside
 * strings must not count in any of them, and npos says that the text ended first.
 */
#include "json/skip.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::json {
namespace {

constexpr auto npos = std::string_view::npos;

TEST(Skip, StringEndsAtTheFirstUnescapedQuote) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t want;
  };
  // The result is the index just behind the closing quote: in "ab"c that quote is at 3, so 4. A
  // backslash also takes the character after it, so behind an escaped backslash the quote does
  // close the string.
  const Case cases[] = {
      {"plain", R"("ab"c)", 4},
      {"escaped quote", R"("a\"b"c)", 6},
      {"escaped backslash then quote", R"("a\\"b)", 5},
      {"brackets inside", R"("[{"])", 4},
      {"ends inside", R"("abc)", npos},
      {"ends behind a backslash", "\"a\\", npos},
  };
  for (const auto& c : cases) EXPECT_EQ(skip_string(c.text, 0), c.want) << c.name;
}

TEST(Skip, BracketedCountsOnlyItsOwnKindOutsideStrings) {
  struct Case {
    const char* name;
    std::string text;
    char open, close;
    std::size_t want;
  };
  const Case cases[] = {
      {"nested", "[1,[2]]x", '[', ']', 7},
      {"close inside a string", R"(["]",1]x)", '[', ']', 7},
      {"escaped quote inside a string", R"(["\"]"]x)", '[', ']', 7},
      // Braces are not counted for brackets: the first "]" at level 1 ends it.
      {"other kind not counted", "[{]}]", '[', ']', 3},
      {"braces", R"({"a":{"b":"}"}}x)", '{', '}', 15},
      {"ends first", "[[1]", '[', ']', npos},
  };
  for (const auto& c : cases)
    EXPECT_EQ(skip_bracketed(c.text, 0, c.open, c.close), c.want) << c.name;
}

TEST(Skip, LevelCountsBracketsAndBracesTogether) {
  struct Case {
    const char* name;
    std::string text;
    int level;
    std::size_t want;
  };
  // The result is the index of the opening bracket itself, not the one behind it. In "}}][[" the
  // three closes leave the count at zero, so the brackets at 3 and 4 make levels 1 and 2; a
  // negative count would never get there.
  const Case cases[] = {
      {"mixed kinds", "[{[", 3, 2},
      {"not reached", "[{}[]]", 3, npos},
      {"inside a string", R"(["[[["])", 2, npos},
      // A stray close does not lower the count below zero.
      {"stray closes", "}}][[", 2, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(find_open_at_level(c.text, c.level), c.want) << c.name;
}

}  // namespace
}  // namespace vorn::json
