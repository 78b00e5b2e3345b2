#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::util::utf8 {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

// Each case is read three ways: strict (is_valid), lossy and counted.
TEST(Utf8, StrictLossyAndCountAgree) {
  struct Case {
    std::string name, input, lossy;
    std::size_t scalars;
  };
  const std::vector<Case> cases = {
      {"ascii", "abc", "abc", 3},
      {"empty", "", "", 0},
      {"two to four bytes", "\u00e9\u6c83\U0001F600", "\u00e9\u6c83\U0001F600", 3},
      {"Chinese", "中文", "中文", 2},
      {"mixed widths", "a中\xF0\x9F\x98\x80z", "a中\xF0\x9F\x98\x80z", 4},
      {"highest scalar", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", 1},
      {"lone continuation",
       "a\x80"
       "b",
       "a" + kFffd + "b", 3},
      {"three lone continuations are three", "\x80\x80\x80", kFffd + kFffd + kFffd, 3},
      {"two bad bytes are two", "\xFF\xFE", kFffd + kFffd, 2},
      // The maximal subpart: a cut-off form is one replacement, not one per byte.
      {"cut-off three-byte form", "a\xE2\x82", "a" + kFffd, 2},
      {"cut-off four-byte form then ascii", "\xF0\x9F\x98z", kFffd + "z", 2},
      {"overlong two-byte lead", "\xC0\xAF", kFffd + kFffd, 2},
      {"overlong three-byte", "\xE0\x80\xAF", kFffd + kFffd + kFffd, 3},
      {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd, 3},
      {"above U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd, 4},
      {"lead cut by another lead", "\xE6\xB2\xE6\xB2\x83", kFffd + "\xE6\xB2\x83", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid(c.input), c.lossy == c.input);
    EXPECT_EQ(to_lossy(c.input), c.lossy);
    EXPECT_EQ(count_scalars(c.input), c.scalars);
    EXPECT_EQ(count_scalars(to_lossy(c.input)), c.scalars);
  }
}

TEST(Utf8, DecodesAndEncodesScalars) {
  for (char32_t c :
       {U'\0', U'A', U'\u00e9', U'\u07ff', U'\u0800', U'\uffff', U'\U00010000', U'\U0010FFFF'}) {
    std::string text;
    append(text, c);
    auto d = decode_at(text, 0);
    EXPECT_TRUE(d.valid) << static_cast<std::uint32_t>(c);
    EXPECT_EQ(d.scalar, c);
    EXPECT_EQ(d.length, text.size());
  }
}

}  // namespace
}  // namespace vorn::util::utf8
