/*
 * Pins down how percent_encode escapes single values and how with_query appends escaped pairs to a
 * URL.
 */
#include "net/query.h"

#include <gtest/gtest.h>

namespace vorn::net {
namespace {

TEST(Query, EncodesValuesAndJoinsPairsInOrder) {
  struct Case {
    std::string in, want;
  };
  // Escaping goes byte by byte, so one two-byte UTF-8 character yields two escapes.
  const Case cases[] = {{"a b#c", "a%20b%23c"},
                        {"\xC3\xA9", "%C3%A9"},
                        {"-._~", "-._~"},
                        {"Az09", "Az09"},
                        {"", ""},
                        {"/?&=+", "%2F%3F%26%3D%2B"}};
  for (const auto& c : cases) EXPECT_EQ(percent_encode(c.in), c.want) << c.in;
  // An empty value keeps its '='.
  EXPECT_EQ(with_query("https://h/p", {{"name", "a b#c"}, {"empty", ""}}),
            "https://h/p?name=a%20b%23c&empty=");
  // No pairs, no '?'.
  EXPECT_EQ(with_query("https://h/p", {}), "https://h/p");
}

}  // namespace
}  // namespace vorn::net
