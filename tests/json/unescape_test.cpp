#include "json/unescape.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vorn::json {
namespace {

// Each text is a string from just behind its opening quote.
TEST(Unescape, DecodesUpToTheClosingQuote) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
    std::size_t closing;  // the place of the closing quote
  };
  const Case cases[] = {
      {"empty", R"("rest)", "", 0},
      {"plain text, the rest left alone", R"(ab"c\q")", "ab", 2},
      {"every simple escape", R"(\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t", 16},
      {"\\u of both cases", R"(\u00e9\u00C9\u0041")",
       "\xC3\xA9\xC3\x89"
       "A",
       18},
      {"\\u0000 is a NUL", R"(a\u0000b")", std::string("a\0b", 3), 8},
      {"a surrogate pair is one character", R"(\ud83d\uDE00")", "\xF0\x9F\x98\x80", 12},
      {"the highest pair", R"(\udbff\udfff")", "\xF4\x8F\xBF\xBF", 12},
      {"DEL and bytes from 0x80 as they stand, UTF-8 unchecked", "\x7F\xE7\x89\xA9\xFF\"",
       "\x7F\xE7\x89\xA9\xFF", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "kept:";
    const auto got = unescape_string(c.text, 0, out);
    ASSERT_TRUE(got) << static_cast<int>(got.error().fault) << " at " << got.error().at;
    EXPECT_EQ(*got, c.closing);
    EXPECT_EQ(out, "kept:" + c.want);
  }
}

TEST(Unescape, NamesEachFaultAndItsPlace) {
  struct Case {
    const char* name;
    std::string text;
    StringFault fault;
    std::size_t at;
  };
  using F = StringFault;
  const Case cases[] = {
      {"no closing quote", "abc", F::EndOfText, 3},
      {"ends at a backslash", R"(a\)", F::EndOfText, 2},
      {"ends inside \\u", R"(\u12)", F::EndOfText, 4},
      {"ends after a high surrogate", R"(\ud83d)", F::EndOfText, 6},
      {"ends after a high surrogate's backslash", R"(\ud83d\)", F::EndOfText, 7},
      {"ends inside the low half", R"(\ud83d\udc)", F::EndOfText, 10},
      {"raw control byte", "a\x1F\"", F::ControlCharacter, 2},
      {"raw line feed", "\n\"", F::ControlCharacter, 1},
      {"unknown escape", R"(a\qb")", F::InvalidEscape, 3},
      {"escaped control byte", "\\\t\"", F::InvalidEscape, 2},
      {"bad first hex digit", R"(\ug000")", F::InvalidHexDigit, 3},
      {"bad last hex digit", R"(\u000g")", F::InvalidHexDigit, 6},
      {"the closing quote as a hex digit", R"(\u12"})", F::InvalidHexDigit, 5},
      {"bad hex digit in the low half", R"(\ud83d\udx00")", F::InvalidHexDigit, 10},
      {"a low surrogate first", R"(\udc00")", F::LoneSurrogate, 6},
      {"a high one then a plain \\u", R"(\ud83d\u0041")", F::LoneSurrogate, 12},
      {"two high ones", R"(\ud83d\ud83d")", F::LoneSurrogate, 12},
      {"a high one then a letter", R"(\ud83dx")", F::NoLowEscape, 7},
      {"a high one then the closing quote", R"(\ud83d")", F::NoLowEscape, 7},
      {"a high one then another escape", R"(\ud83d\n")", F::NoLowEscape, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    const auto got = unescape_string(c.text, 0, out);
    ASSERT_FALSE(got) << "closing quote at " << *got;
    EXPECT_EQ(got.error().fault, c.fault);
    EXPECT_EQ(got.error().at, c.at);
  }
}

TEST(Unescape, StartsWhereTheCallerSaysAndKeepsWhatCameBeforeAFault) {
  const std::string text = R"({"key":"v\u00e9\q"})";
  std::string out;
  const auto got = unescape_string(text, 8, out);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().at, 17u);
  EXPECT_EQ(out, "v\xC3\xA9");
  out.clear();
  EXPECT_EQ(unescape_string(text, 2, out), 5u);
  EXPECT_EQ(out, "key");
}

TEST(Unescape, OneEscapeAndItsEnd) {
  struct Case {
    const char* name;
    std::string text;
    char32_t character;
    std::size_t end;
  };
  const Case cases[] = {
      {"a named escape", R"(x\ty)", U'\t', 3},
      {"an escaped quote", R"(x\"y)", U'"', 3},
      {"a \\u escape", R"(x\u20acy)", U'\u20ac', 7},
      {"a pair", R"(x\ud83d\ude00y)", U'\U0001F600', 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = read_escape(c.text, 1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->character, c.character);
    EXPECT_EQ(got->end, c.end);
  }
}

}  // namespace
}  // namespace vorn::json
