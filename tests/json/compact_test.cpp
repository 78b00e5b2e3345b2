// The compact writer of the program's own JSON texts.
#include "json/compact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vorn::json {
namespace {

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

TEST(CompactText, DeepValuesNeedNoDeepRecursion) {
  nlohmann::ordered_json deep = nlohmann::ordered_json::array();
  auto* inner = &deep;
  for (int i = 0; i < 20'000; ++i) {
    inner->push_back(nlohmann::ordered_json::array());
    inner = &inner->back();
  }
  const std::string text = compact_text(deep);
  EXPECT_EQ(text.size(), 2u * 20'001);
  EXPECT_EQ(text.substr(0, 3), "[[[");
}

}  // namespace
}  // namespace vorn::json
