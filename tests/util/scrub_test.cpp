#include "util/scrub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::util {
namespace {

TEST(ScrubSecret, BlanksEverySpellingOfTheSecret) {
  struct Case {
    std::string name, secret, input, want;
  };
  const std::vector<Case> cases = {
      {"raw", "K3y/= X", "to x?k=K3y/= X&y", "to x?k=***&y"},
      {"upper-case hex", "K3y/= X", "k=K3y%2F%3D%20X", "k=***"},
      {"lower-case hex", "K3y/= X", "k=K3y%2f%3d%20X", "k=***"},
      {"plus for space", "K3y/= X", "k=K3y%2F%3D+X", "k=***"},
      {"every byte encoded", "K3", "k=%4b%33", "k=***"},
      {"mixed in one copy", "K3y/= X", "/K3y/%3d X/", "/***/"},
      {"every copy", "ab", "ab-a%62-%61b", "***-***-***"},
      {"a prefix alone stays", "K3y/= X", "k=K3y%2F%3D", "k=K3y%2F%3D"},
      {"letters keep their case", "Key", "KEY key %4b%65%79", "KEY key ***"},
      // '+' stands for a space only; an encoded '+' is no space.
      {"encoded plus is no space", "a b", "a%2Bb a+b", "a%2Bb ***"},
      {"plus in the secret", "a+b", "a+b a%2bb a b", "*** *** a b"},
      // A raw '%' and an encoded one have different lengths: both are found.
      {"percent raw", "%25", "x%25y", "x***y"},
      {"percent encoded", "%25", "x%2525y", "x***y"},
      {"cut-off escape at the end", "a/", "a%2", "a%2"},
      {"empty secret", "", "a%20b", "a%20b"},
      // A JSON string's spellings, as a server quoting its own answer writes them.
      {"escaped slash and quote", "K/y\"1", R"(m:"K\/y\"1")", R"(m:"***")"},
      {"escaped backslash", "a\\b", R"(a\\b)", "***"},
      {"control escapes", "a\tb\n", R"(a\tb\n)", "***"},
      {"unicode escape, either case", "K/y", R"(\u004B\u002fy \u004b\u002Fy)", "*** ***"},
      {"unicode escape of a whole character", "p\xC3\xA9", R"(p\u00e9 p\u00E9)", "*** ***"},
      {"surrogate pair", "x\xF0\x9F\x98\x80", R"(x\ud83d\ude00)", "***"},
      {"half a character's escape stays", "\xC3\xA9", R"(\u00c3)", R"(\u00c3)"},
      {"escape of another byte stays", "a/b", R"(a\/c a\"b)", R"(a\/c a\"b)"},
      {"escapes and percent mixed", "a/b c", R"(a\/b%20c a%2F\u0062+c)", "*** ***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scrub_secret(c.input, c.secret), c.want);
  }
}

}  // namespace
}  // namespace vorn::util
