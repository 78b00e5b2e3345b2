// The flat reader of large documents must take what nlohmann::json takes and
// write back what it writes; everything else is left to nlohmann.
#include "json/flat_document.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <random>
#include <string>

namespace vorn::json {
namespace {

// The expected text comes from nlohmann itself: keys sorted by their bytes, the last of a repeated
// key kept, non-ASCII text left unescaped. For example {"k":1,"k":2,"j":0,"k":3} becomes
// {"j":0,"k":3}.
std::string nlohmann_form(const std::string& text) {
  return nlohmann::json::parse(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(FlatDocument, WritesWhatNlohmannWritesBack) {
  const char* cases[] = {
      "0",
      "-0",
      "-5",
      "18446744073709551615",
      "-9223372036854775808",
      "1.0",
      "-0.0",
      "1e16",
      "1.5E-7",
      "0.1234",
      "123456789.125e3",
      "true",
      " false ",
      "\tnull\r\n",
      R"("")",
      R"("plain 物品 text")",
      R"("\"\\\/\b\f\n\r\t")",
      R"("\u0000\u001F\u007f\u00e9\u4E2D")",
      R"("\ud83d\ude00 and 😀")",
      "[]",
      "{}",
      "[ 1 , [ ] , { } ]",
      R"({"b":1,"a":2,"A":3,"":4})",
      R"({"k":1,"k":2,"j":0,"k":3})",
      R"({"\u006b":1,"k":2})",
      R"({"k":2,"\u006b":1})",
      R"({"é":1,"z":2,"\u00e9x":3})",
      R"([{"id":1,"name":"x","from":[1,2],"o":{"z":null,"a":[true]}}])",
  };
  for (std::string text : cases) {
    // The reader gets a temporary copy, so the original text remains for the comparison and the
    // failure message.
    auto doc = FlatDocument::read(std::string(text));
    ASSERT_TRUE(doc) << text;
    EXPECT_EQ(doc->sorted_compact(), nlohmann_form(text)) << text;
  }
}

TEST(FlatDocument, RefusesWhatNlohmannRefuses) {
  const char* cases[] = {
      "",
      " ",
      "[",
      "]",
      "[1,]",
      "[,1]",
      "{\"a\"}",
      "{\"a\":}",
      "{\"a\":1,}",
      "{1:2}",
      "01",
      "-",
      "1.",
      ".5",
      "1e",
      "+1",
      "tru",
      "nul",
      "[1] x",
      "\"open",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\ud800\"",
      "\"\\udc00\"",
      "\"\\ud800\\u0041\"",
      "\"tab\there\"",
      "\"\xff\"",
      "\"\xc0\xaf\"",
      "\"\xed\xa0\x80\"",
      "\"\xf4\x90\x80\x80\"",
      "\"\xe4\xb8\"",
      "NaN",
      "1e400",
      "-1e400",
  };
  for (std::string text : cases) {
    EXPECT_FALSE(FlatDocument::read(std::string(text))) << text;
    // This checks the table itself: a text that nlohmann accepts does not belong in this list.
    EXPECT_FALSE(nlohmann::json::accept(text)) << text;
  }
}

// nlohmann reads these (as decimals, as zero, or by going deeper); the
// flat reader leaves them to it.
TEST(FlatDocument, LeavesOutOfRangeNumbersAndDeepNestingToNlohmann) {
  // The first two lie one step outside the 64-bit ranges, above the highest unsigned and below the
  // lowest signed value. 1e-400 underflows to zero, unlike 1e400 in the refused list, which
  // nlohmann rejects too.
  const std::string cases[] = {
      "18446744073709551616",
      "-9223372036854775809",
      "1e-400",
      std::string(FlatDocument::kMaxDepth + 1, '[') + std::string(FlatDocument::kMaxDepth + 1, ']'),
  };
  for (std::string text : cases) {
    // The copy is needed because the text is compared again after being handed over as an rvalue.
    // The reader may take the string over only when it succeeds, so that a caller can still pass
    // the same text to nlohmann.
    const std::string given = text;
    EXPECT_TRUE(nlohmann::json::accept(text)) << text.substr(0, 30);
    EXPECT_FALSE(FlatDocument::read(std::move(text))) << given.substr(0, 30);
    EXPECT_EQ(text, given) << "a text not read is left to the caller";
  }
  // Exactly kMaxDepth levels are still read; the limit bites one level later.
  EXPECT_TRUE(FlatDocument::read(std::string(FlatDocument::kMaxDepth, '[') +
                                 std::string(FlatDocument::kMaxDepth, ']')));
}

TEST(FlatDocument, MembersAndStringsDecoded) {
  auto doc = FlatDocument::read(R"({"id":7,"n\u0061me":"a\nb","id":8,"list":[1,{"id":9}]})");
  ASSERT_TRUE(doc);
  auto id = doc->member(doc->root(), "id");
  ASSERT_TRUE(id);
  EXPECT_EQ(doc->raw(*id), "8");  // the last of a repeated key
  auto name = doc->member(doc->root(), "name");
  ASSERT_TRUE(name);
  EXPECT_EQ(doc->string_value(*name), "a\nb");
  EXPECT_FALSE(doc->member(doc->root(), "missing"));
  auto list = doc->member(doc->root(), "list");
  ASSERT_TRUE(list);
  std::vector<FlatDocument::Kind> kinds;
  // A node's end is the index just behind everything inside it, which is also where its next
  // sibling starts. Stepping from end to end therefore skips the "id" inside the object, and the
  // walk stops at the end of the list, giving two kinds.
  for (auto c = FlatDocument::first_child(*list); c < doc->node(*list).end; c = doc->node(c).end)
    kinds.push_back(doc->node(c).kind);
  EXPECT_EQ(kinds, (std::vector{FlatDocument::Kind::Integer, FlatDocument::Kind::Object}));
}

// Generated documents with repeated and escaped keys, nesting and every kind
// of value: the same text back as nlohmann writes.
TEST(FlatDocument, GeneratedDocumentsMatchNlohmann) {
  // The fixed seed makes the generator give the same numbers on each run, so a failure can be
  // repeated.
  std::mt19937 rng(20261216);
  const char* keys[] = {"id", "name", "\\u0069d", "a", "B", "é", "\\n", ""};
  const char* scalars[] = {"0",    "-0",    "17",   "-3",    "2.50",           "1e3",
                           "true", "false", "null", "\"x\"", "\"\\u00e9\\t\"", "\"物\""};
  std::function<std::string(int)> gen = [&](int depth) -> std::string {
    // Beyond depth 3 only scalars are picked, so the recursion ends after at most four nested
    // containers.
    const int pick = depth > 3 ? 2 : static_cast<int>(rng() % 3);
    if (pick == 0) {
      std::string s = "{";
      for (int n = static_cast<int>(rng() % 5), k = 0; k < n; ++k)
        s += std::string(k ? "," : "") + "\"" + keys[rng() % 8] + "\" : " + gen(depth + 1);
      return s + "}";
    }
    if (pick == 1) {
      std::string s = "[";
      for (int n = static_cast<int>(rng() % 4), k = 0; k < n; ++k)
        s += std::string(k ? ", " : "") + gen(depth + 1);
      return s + "]";
    }
    return scalars[rng() % 12];
  };
  for (int round = 0; round < 300; ++round) {
    const std::string text = gen(0);
    auto doc = FlatDocument::read(std::string(text));
    ASSERT_TRUE(doc) << text;
    EXPECT_EQ(doc->sorted_compact(), nlohmann_form(text)) << text;
  }
}

}  // namespace
}  // namespace vorn::json
