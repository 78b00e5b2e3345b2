/*
 * Checks record tables: one list of fields per type from which the writer, the strict text reader
 * and the reader of parsed values all work. Each type has a record_of overload, chosen by its tag,
 * that returns its table. Table order decides the order of writing, the positions in array form
 * and which missing member is reported first. The text reader adds line and column to its errors,
 * while the value reader has no places to give. The types here cover nesting, lists, defaults,
 * both input forms and members that can only be written.
 */
#include "json/record.h"

#include <gtest/gtest.h>

namespace vorn::json::testing {

// A small record whose table order differs from its declaration order, with a
// nested record, a list of records, a nullable count and optional members.
struct Point {
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const Point&) const = default;
};

struct Shape {
  std::string name;
  std::vector<Point> points;
  std::optional<std::int64_t> layer;
  // This default stays when a text leaves the member out, so reading starts from a default-made
  // record.
  double weight = 1.5;
  std::uint32_t sides = 0;
  Point origin;
  bool operator==(const Shape&) const = default;
};

const Record<Point>& record_of(Tag<Point>) {
  // The table is a function-local static, built once on the first call, so the returned reference
  // stays valid. The form given here lets the text reader take a point as [1,2] as well as
  // {"x":1,"y":2}.
  static const Record<Point> record("Point", {field<&Point::x>("x"), field<&Point::y>("y")},
                                    Form::ObjectOrArray);
  return record;
}

const Record<Shape>& record_of(Tag<Shape>) {
  using S = Shape;
  // The optional members stand last, so an array given by position may stop after "origin". No
  // form is named here, and the text reader then refuses an array for this type, though the value
  // reader takes one.
  static const Record<S> record("Shape", {
                                             field<&S::sides>("sides"),
                                             field<&S::name>("name"),
                                             field<&S::origin>("origin"),
                                             field<&S::points>("points", Optional),
                                             field<&S::layer>("layer", Optional),
                                             field<&S::weight>("weight", Optional),
                                         });
  return record;
}

// A record only written (a reply): its port and optional port have codecs
// that write alone.
struct Endpoint {
  std::string host;
  std::uint16_t port = 0;
  std::optional<std::uint16_t> backup;
};

const Record<Endpoint>& record_of(Tag<Endpoint>) {
  using E = Endpoint;
  static const Record<E> record("Endpoint", {
                                                field<&E::host>("host"),
                                                field<&E::port>("port"),
                                                field<&E::backup>("backup"),
                                            });
  return record;
}

namespace {

TEST(Record, WritesEveryMemberInTableOrder) {
  // The initializer follows the declaration order, name first, while the output below follows the
  // table, sides first. An empty optional is still written, as null.
  Shape s{"tri", {{1, 2}, {-3, 4}}, std::nullopt, 2.0, 3, {7, 8}};
  EXPECT_EQ(write(s).dump(),
            R"({"sides":3,"name":"tri","origin":{"x":7,"y":8},"points":[{"x":1,"y":2},)"
            R"({"x":-3,"y":4}],"layer":null,"weight":2.0})");
}

TEST(Record, StrictReaderFollowsTheTable) {
  struct Case {
    std::string name, text;
    std::optional<Shape> want;  // nullopt: fails with `error`
    std::string error;
  };
  // A text giving only the three required members must read as this record; its weight of 1.5 is
  // the member's default.
  const Shape base{"sq", {}, std::nullopt, 1.5, 4, {1, 2}};
  auto with = [&](auto change) {
    Shape s = base;
    change(s);
    return s;
  };
  // Only keys of the table may not repeat; an unknown key is skipped as often as it comes. With
  // both "sides" and "name" absent, "sides" is reported, being first in the table. A wrong kind of
  // bracket is reported before it is consumed, hence column 0, while a bad number is placed at its
  // last digit: {"sides": takes nine columns and 4294967296 ten more, giving 19.
  const std::vector<Case> cases = {
      {"keys in any order, defaults kept", R"({"name":"sq","origin":{"y":2,"x":1},"sides":4})",
       base, ""},
      {"positional nested record", R"({"name":"sq","origin":[1,2],"sides":4})", base, ""},
      {"list of records in both forms",
       R"({"name":"sq","origin":[1,2],"sides":4,"points":[[5,6],{"x":7,"y":8}]})",
       with([](Shape& s) {
         s.points = {{5, 6}, {7, 8}};
       }),
       ""},
      {"nullable count", R"({"name":"sq","origin":[1,2],"sides":4,"layer":9})",
       with([](Shape& s) { s.layer = 9; }), ""},
      {"integer for a decimal", R"({"name":"sq","origin":[1,2],"sides":4,"weight":3})",
       with([](Shape& s) { s.weight = 3.0; }), ""},
      {"repeated unknown key", R"({"q":{"a":1,"a":2},"q":0,"name":"sq","origin":[1,2],"sides":4})",
       base, ""},
      {"repeated own key", R"({"name":"sq","name":"sq","origin":[1,2],"sides":4})", std::nullopt,
       "duplicate field `name` at line 1 column 19"},
      {"first missing in table order", R"({"origin":[1,2]})", std::nullopt,
       "missing field `sides` at line 1 column 16"},
      {"positional form too short", R"({"name":"sq","origin":[1],"sides":4})", std::nullopt,
       "invalid length 1, expected struct Point with 2 elements at line 1 column 25"},
      {"positional form too long", R"({"name":"sq","origin":[1,2,3],"sides":4})", std::nullopt,
       "trailing characters at line 1 column 28"},
      {"array where only an object may stand", R"([4,"sq",[1,2]])", std::nullopt,
       "invalid type: sequence, expected struct Shape at line 1 column 0"},
      {"sides above u32", R"({"sides":4294967296})", std::nullopt,
       "invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
      {"negative sides", R"({"sides":-1})", std::nullopt,
       "invalid value: integer `-1`, expected u32 at line 1 column 11"},
      {"minus zero is no integer", R"({"sides":4,"name":"sq","origin":[-0,2]})", std::nullopt,
       "invalid type: floating point `-0.0`, expected i64 at line 1 column 35"},
  };
  for (const auto& c : cases) {
    auto got = read_text<Shape>(c.text);
    if (c.want) {
      ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error();
      EXPECT_EQ(*got, *c.want) << c.name;
    } else {
      ASSERT_FALSE(got.has_value()) << c.name;
      EXPECT_EQ(got.error(), c.error) << c.name;
    }
  }
}

TEST(Record, ArgumentReaderTakesObjectsAndArraysWithoutPlaces) {
  struct Case {
    std::string name;
    nlohmann::json value;
    std::string error;  // empty: reads
  };
  // Members are visited in the sorted key order of nlohmann::json, so the bad "name" is reported
  // before the bad "sides". By position, three elements suffice because the rest are optional, two
  // lack "origin", and seven are more than the table's six.
  const std::vector<Case> cases = {
      {"object", {{"sides", 4}, {"name", "sq"}, {"origin", {1, 2}}}, ""},
      {"array by position", {4, "sq", {{"x", 1}, {"y", 2}}}, ""},
      {"array too short", {4, "sq"}, "invalid length 2, expected struct Shape with 6 elements"},
      {"array too long",
       {4, "sq", {1, 2}, nlohmann::json::array(), nullptr, 1.0, 0},
       "invalid length 7, expected fewer elements in array"},
      {"first bad value by key order",
       {{"sides", "4"}, {"name", 5}, {"origin", {1, 2}}},
       "invalid type: integer `5`, expected a string"},
      {"missing", {{"sides", 4}}, "missing field `name`"},
      {"not a record", "x", "invalid type: string \"x\", expected struct Shape"},
  };
  for (const auto& c : cases) {
    auto got = read_value<Shape>(c.value);
    // Success is turned into an empty text, so one comparison covers both outcomes.
    EXPECT_EQ(got ? std::string() : got.error(), c.error) << c.name;
  }
}

TEST(Record, MembersOnlyWrittenWriteButNeverRead) {
  EXPECT_EQ(write(Endpoint{"h", 65535, std::nullopt}).dump(),
            R"({"host":"h","port":65535,"backup":null})");
  EXPECT_EQ(write(Endpoint{"h", 1, 2}).dump(), R"({"host":"h","port":1,"backup":2})");
  // The readers stop at the first such member instead of taking it for absent.
  EXPECT_EQ(read_text<Endpoint>(R"({"host":"h","port":1})").error(), "`port` is only written");
  // An optional member stops the reader as well, and this fault comes before the missing "host" is
  // noticed.
  EXPECT_EQ(read_value<Endpoint>(nlohmann::json{{"backup", 2}}).error(),
            "`backup` is only written");
}

}  // namespace
}  // namespace vorn::json::testing
