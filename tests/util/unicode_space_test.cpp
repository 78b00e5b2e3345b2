#include "util/unicode_space.h"

#include <gtest/gtest.h>

namespace vorn::util {
namespace {

TEST(UnicodeSpace, Trim) {
  struct Case {
    std::string name, input, want;
  };
  const std::vector<Case> cases = {
      {"plain", "Ann#EUW", "Ann#EUW"},
      {"ascii blanks", " \t\r\nAnn#EUW \v\f", "Ann#EUW"},
      {"ideographic space", "\u3000Ann\u3000", "Ann"},
      {"no-break space", "\u00a0Ann\u00a0", "Ann"},
      {"mixed run", "\u2003\u00a0 \u3000Ann B\u205f\u2028\u0085", "Ann B"},
      {"inner blanks stay", "A\u3000B", "A\u3000B"},
      {"only blanks", " \u3000\u00a0\u1680", ""},
      {"empty", "", ""},
      {"zero-width space is no blank", "\u200bAnn", "\u200bAnn"},
      {"letters around blanks", "\u00e9 \u00e9", "\u00e9 \u00e9"},
      // A lone lead or continuation byte is no character at all, so no blank.
      {"broken bytes stay", "\xe3\x80 Ann \x80", "\xe3\x80 Ann \x80"},
      {"truncated blank stays", "Ann\xe3\x80", "Ann\xe3\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trim_unicode_space(c.input), c.want);
    EXPECT_EQ(is_unicode_blank(c.input), c.want.empty());
  }
}

}  // namespace
}  // namespace vorn::util
