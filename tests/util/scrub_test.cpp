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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scrub_secret(c.input, c.secret), c.want);
  }
}

}  // namespace
}  // namespace vorn::util
