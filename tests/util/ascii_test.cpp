#include "util/ascii.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::util {
namespace {

TEST(Ascii, EveryByteMapsOnlyItsOwnLetterCase) {
  // All 256 bytes, each alone: only A-Z (a-z) change, so the neighbours of the
  // letters ('@' '[' '`' '{') and the bytes from 0x80 stay as they are.
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string in(1, static_cast<char>(b));
    const int lower = b >= 'A' && b <= 'Z' ? b + 32 : b;
    const int upper = b >= 'a' && b <= 'z' ? b - 32 : b;
    EXPECT_EQ(ascii_lower(in), std::string(1, static_cast<char>(lower)));
    EXPECT_EQ(ascii_upper(in), std::string(1, static_cast<char>(upper)));
  }
}

TEST(Ascii, TextsKeepTheirLengthAndOtherBytes) {
  struct Case {
    std::string name, input, lower, upper;
  };
  const std::vector<Case> cases = {
      {"empty", "", "", ""},
      {"scheme and host", "HTTPS://Raw.Example.ORG", "https://raw.example.org",
       "HTTPS://RAW.EXAMPLE.ORG"},
      {"a dotted capital I stays", "I\xC4\xB0i", "i\xC4\xB0i", "I\xC4\xB0I"},
      {"Latin letters beyond ASCII stay", "\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9",
       "\xC3\x89T\xC3\xA9"},
      {"invalid UTF-8 stays", "A\xFF\x80Z", "a\xFF\x80z", "A\xFF\x80Z"},
      {"an inner NUL is kept", std::string("Ab\0Cd", 5), std::string("ab\0cd", 5),
       std::string("AB\0CD", 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ascii_lower(c.input), c.lower);
    EXPECT_EQ(ascii_upper(c.input), c.upper);
  }
}

TEST(Ascii, HexDigitValues) {
  struct Case {
    char c;
    int want;
  };
  // The ends of each digit range and the bytes beside them.
  const Case cases[] = {{'0', 0},  {'9', 9},  {'a', 10},  {'f', 15},    {'A', 10},
                        {'F', 15}, {'/', -1}, {':', -1},  {'@', -1},    {'G', -1},
                        {'`', -1}, {'g', -1}, {'\0', -1}, {'\x80', -1}, {'\xff', -1}};
  for (const auto& c : cases) EXPECT_EQ(hex_digit(c.c), c.want) << static_cast<int>(c.c);
}

}  // namespace
}  // namespace vorn::util
