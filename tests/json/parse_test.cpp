/*
 * Checks the two text parsers, parse and parse_plain, against nlohmann::json. Both share a nesting
 * limit with its own message and place, and otherwise pass on nlohmann's result or error. They
 * differ only over "-0" in these cases. The helpers build deep texts and fetch the expected errors
 * from nlohmann directly.
 */
#include "json/parse.h"

#include <gtest/gtest.h>

#include <string>

#include "support/deep_json.h"

namespace vorn::json {
namespace {

using testing::kDeep;
using testing::nested_arrays;

// Each level adds the five characters {"k": before the next brace, so the 128th brace stands at
// column 127 * 5 + 1 = 636.
std::string nested_objects(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += "{\"k\":";
  text += "1";
  text.append(levels, '}');
  return text;
}

std::string nlohmann_error(const std::string& text) {
  try {
    [[maybe_unused]] auto parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return e.what();
  }
  return "parsed";
}

// Both parsers take 127 levels and refuse 128 or more where the 128th opens,
// before any value that deep is built; an error that comes first stays
// nlohmann's own.
TEST(Parse, NestingOf128LevelsOrMoreFails) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;  // "" when the text is read
  };
  const std::string limit = "recursion limit exceeded at line 1 column 128";
  // The column is that of the bracket opening level 128, counted from the last line break. In the
  // two-line case two arrays are already open and nine characters stand before the generated ones,
  // so the 126th of those is the fault: 9 + 126 = 135. Brackets inside strings add columns but no
  // levels.
  const Case cases[] = {
      {"127 arrays", nested_arrays(127), ""},
      {"127 objects", nested_objects(127), ""},
      {"128 arrays", nested_arrays(128), limit},
      {"128 objects", nested_objects(128), "recursion limit exceeded at line 1 column 636"},
      {"arrays and objects mixed", "{\"a\":" + nested_arrays(127) + "}",
       "recursion limit exceeded at line 1 column 132"},
      {"100,000 arrays", nested_arrays(kDeep), limit},
      {"100,000 arrays, cut short", std::string(kDeep, '['), limit},
      {"on a later line", "[\n [\"[[{\", " + nested_arrays(127) + "]]",
       "recursion limit exceeded at line 2 column 135"},
      {"brackets in strings do not count", "[\"\\\"" + std::string(200, '[') + "\"]", ""},
      {"a syntax error first", "[x" + nested_arrays(kDeep), nlohmann_error("[x")},
      {"deep after the value", "[] " + nested_arrays(kDeep), nlohmann_error("[] [")},
  };
  for (const auto& c : cases) {
    for (auto read : {&parse, &parse_plain}) {
      auto got = read(c.text);
      if (c.want.empty()) {
        ASSERT_TRUE(got) << c.name << ": " << got.error();
        EXPECT_EQ(*got, nlohmann::json::parse(c.text)) << c.name;
      } else {
        ASSERT_FALSE(got) << c.name;
        EXPECT_EQ(got.error(), c.want) << c.name;
      }
    }
  }
}

TEST(Parse, MinusZeroIsAFloatOnlyForParse) {
  struct Case {
    const char* text;
    const char* parsed;
    const char* plain;
  };
  // nlohmann reads "-0" as the integer 0 and so loses the sign; parse keeps it as a decimal at any
  // depth shown here. "-0.0" is already a decimal, so both agree on it.
  const Case cases[] = {
      {"-0", "-0.0", "0"},
      {"0", "0", "0"},
      {"[-0,{\"a\":-0},-1]", "[-0.0,{\"a\":-0.0},-1]", "[0,{\"a\":0},-1]"},
      {"-0.0", "-0.0", "-0.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.text)->dump(), c.parsed) << c.text;
    EXPECT_EQ(parse_plain(c.text)->dump(), c.plain) << c.text;
  }
}

}  // namespace
}  // namespace vorn::json
