// The compact writer of the program's own JSON texts.
#include "json/compact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace vorn::json {
namespace {

// Whole decimals keep ".0" so that they read back as decimals, while exponents carry neither a
// plus sign nor padding zeros: 1e16 stays "1e16", where nlohmann's own dump writes "1e+16".
// Infinity has no JSON form and becomes null.
TEST(CompactText, WritesShortestDecimalsAndKeepsKeyOrder) {
  struct Case {
    std::string name;
    nlohmann::ordered_json value;
    std::string want;
  };
  const Case cases[] = {
      {"whole decimal", 3.0, "3.0"},
      {"large decimal", 1e16, "1e16"},
      {"small decimal", 1.5e-7, "1.5e-7"},
      {"negative zero", -0.0, "-0.0"},
      {"not finite", std::numeric_limits<double>::infinity(), "null"},
      {"integers",
       nlohmann::ordered_json::array({-9223372036854775807LL - 1, 18446744073709551615ULL}),
       "[-9223372036854775808,18446744073709551615]"},
      {"declared key order", nlohmann::ordered_json{{"z", 1}, {"a", true}, {"m", nullptr}},
       R"({"z":1,"a":true,"m":null})"},
      {"escapes", "\"\\/\x1f\u00e9", R"("\"\\/\u001fé")"},
      {"empty containers",
       nlohmann::ordered_json{{"a", nlohmann::ordered_json::array()},
                              {"o", nlohmann::ordered_json::object()}},
       R"({"a":[],"o":{}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compact_text(c.value), c.want);
  }
  // nlohmann::json keeps its keys sorted.
  EXPECT_EQ(compact_text(nlohmann::json{{"z", 1}, {"a", 2.5}}), R"({"a":2.5,"z":1})");
}

// Texts that are not valid UTF-8, as the two careful writers take them: the
// lossy one writes what nlohmann's "replace" handler writes, the checked one
// fails with nlohmann's own message (the replies and stored records report it).
TEST(CompactText, IllFormedTextsAreReplacedOrFailAsNlohmannDoes) {
  constexpr std::string_view kBad = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    std::string name;
    std::string text;
    std::string lossy;    // between the quotes
    std::string failure;  // after nlohmann's prefix; empty: the text is written
  };
  // A replacement stands for the longest valid start of a character, not for each byte. E2 82
  // could still have become a character, so the pair gives one mark; F0 cannot be followed by 80,
  // so each gives its own. The index in the message is where decoding broke: for E2 82 7A it is 2,
  // the "z", which the lossy text still keeps.
  const Case cases[] = {
      {"well-formed", "ok \xC3\xA9", "ok \xC3\xA9", ""},
      {"byte that begins nothing", "\xFF", std::string(kBad),
       "invalid UTF-8 byte at index 0: 0xFF"},
      {"cut off at the end", "a\xE2\x82", "a" + std::string(kBad),
       "incomplete UTF-8 string; last byte: 0x82"},
      {"cut off before ASCII", "\xE2\x82z", std::string(kBad) + "z",
       "invalid UTF-8 byte at index 2: 0x7A"},
      {"overlong lead", "\xF0\x80", std::string(kBad) + std::string(kBad),
       "invalid UTF-8 byte at index 1: 0x80"},
      {"surrogate", "\xED\xA0\x80", std::string(kBad) + std::string(kBad) + std::string(kBad),
       "invalid UTF-8 byte at index 1: 0xA0"},
      {"never a lead", "\xC0\xAF", std::string(kBad) + std::string(kBad),
       "invalid UTF-8 byte at index 0: 0xC0"},
      {"stray continuation", "x\x80y", "x" + std::string(kBad) + "y",
       "invalid UTF-8 byte at index 1: 0x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80",
       std::string(kBad) + std::string(kBad) + std::string(kBad) + std::string(kBad),
       "invalid UTF-8 byte at index 1: 0x90"},
      {"after a whole character", "\xE2\x82\xAC\xE2", "\xE2\x82\xAC" + std::string(kBad),
       "incomplete UTF-8 string; last byte: 0xE2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const nlohmann::ordered_json value = c.text;
    EXPECT_EQ(compact_text_lossy(value), "\"" + c.lossy + "\"");
    // The plain writer does not check the text: even ill-formed bytes come out unchanged between
    // the quotes.
    EXPECT_EQ(compact_text(value), "\"" + c.text + "\"");
    const auto checked = compact_text_checked(value);
    if (c.failure.empty()) {
      ASSERT_TRUE(checked.has_value());
      EXPECT_EQ(*checked, "\"" + c.text + "\"");
    } else {
      ASSERT_FALSE(checked.has_value());
      EXPECT_EQ(checked.error(), "[json.exception.type_error.316] " + c.failure);
    }
  }
}

TEST(CompactText, CheckedWriteFailsAtTheFirstBadTextInWritingOrder) {
  // Keys are texts too; the first bad one written decides the message.
  const nlohmann::ordered_json value{{"fine", 1.5e-7}, {"x\xFF", "\xC3"}, {"later", "\x80"}};
  const auto checked = compact_text_checked(value);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(), "[json.exception.type_error.316] invalid UTF-8 byte at index 1: 0xFF");
  EXPECT_EQ(compact_text_lossy(value),
            "{\"fine\":1.5e-7,\"x\xEF\xBF\xBD\":\"\xEF\xBF\xBD\",\"later\":\"\xEF\xBF\xBD\"}");
  // Without a bad text the checked write is the compact text itself.
  const nlohmann::ordered_json good{{"z", 1e16}, {"a", nlohmann::ordered_json::array({-0.0, 3})}};
  // A failed write turns into the text "failed" here, so it shows up as a plain mismatch.
  EXPECT_EQ(compact_text_checked(good).value_or("failed"), R"({"z":1e16,"a":[-0.0,3]})");
  EXPECT_EQ(compact_text_lossy(nlohmann::json{{"z", 1}, {"a", "\xFF"}}),
            "{\"a\":\"\xEF\xBF\xBD\",\"z\":1}");
}

TEST(CompactText, DeepValuesNeedNoDeepRecursion) {
  nlohmann::ordered_json deep = nlohmann::ordered_json::array();
  // Each push goes into the newest, still empty array, so no array that already holds the chain is
  // moved and the pointer stays valid.
  auto* inner = &deep;
  for (int i = 0; i < 20'000; ++i) {
    inner->push_back(nlohmann::ordered_json::array());
    inner = &inner->back();
  }
  const std::string text = compact_text(deep);
  // The outer array and the 20,000 inside it each write two brackets, 40,002 characters in all.
  EXPECT_EQ(text.size(), 2u * 20'001);
  EXPECT_EQ(text.substr(0, 3), "[[[");
}

}  // namespace
}  // namespace vorn::json
