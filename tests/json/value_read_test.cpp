#include "json/value_read.h"

#include <gtest/gtest.h>

#include "json/strict_reader.h"

namespace vorn::json {
namespace {

// A string in a message is written one way, whether a record read or a
// command-argument read found it: the reads promise the same messages.
TEST(ValueRead, NamesAStringAsTheStrictReaderDoes) {
  struct Case {
    const char* name;
    std::string json_text;
    std::string found;
  };
  const Case cases[] = {
      {"quote and backslash", R"("a\"b\\c")", R"(string "a\"b\\c")"},
      {"named controls", R"("\n\r\t\u0000")", R"(string "\n\r\t\0")"},
      {"other controls", R"("\u0001\b\f\u001f\u007f")", R"(string "\u{1}\u{8}\u{c}\u{1f}\u{7f}")"},
      {"solidus and non-ASCII as they are", R"("/中é")", R"(string "/中é")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto strict =
        read_whole<std::int64_t>(c.json_text, [](StrictReader& r) { return r.read_i64(); });
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().substr(0, strict.error().find(" at line")),
              "invalid type: " + c.found + ", expected i64");
    auto value = value::i64(nlohmann::json::parse(c.json_text));
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error(), "invalid type: " + c.found + ", expected i64");
  }
}

}  // namespace
}  // namespace vorn::json
