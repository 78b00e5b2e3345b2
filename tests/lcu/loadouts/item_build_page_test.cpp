// The build page scan: tables found by their exact captions, ids from picture
// names behind a slash, the situational merge, and the failure of a page
// without starter or core ids.
#include <gtest/gtest.h>

#include "lcu/loadouts/item_build.h"

namespace vorn::lcu::loadouts {
namespace {

std::string table(std::string_view caption, std::string_view cells) {
  return "<table class=\"t\"><caption>" + std::string(caption) + "</caption><tbody>" +
         std::string(cells) + "</tbody></table>\n";
}

std::string pic(std::string_view name) {
  return "<td><img src=\"https://img.example/item/" + std::string(name) + ".png\"></td>";
}

TEST(ItemBuildPage, TableIdsComeFromPictureNamesBehindASlash) {
  struct Case {
    const char* name;
    std::string page;
    std::vector<std::int64_t> want;
  };
  const Case cases[] = {
      {"plain ids in order", table("Items Table", pic("1055") + pic("2003")), {1055, 2003}},
      {"repeat taken once",
       table("Items Table", pic("2003") + pic("1055") + pic("2003")),
       {2003, 1055}},
      {"2003_small, letters before digits, no digits skipped",
       table("Items Table", pic("2003_small") + pic("item3047") + pic("boots") + pic("3006")),
       {3006}},
      {"999 and 1,000,000 out of range, the ends in",
       table("Items Table", pic("999") + pic("1000000") + pic("1000") + pic("999999")),
       {1000, 999999}},
      {"a run too long for 64 bits",
       table("Items Table", pic("99999999999999999999") + pic("3340")),
       {3340}},
      {"digits at the table's start",
       "<table>3047.png<caption>Items Table</caption>/3111.png</table>",
       {3111}},
      {"caption with attributes does not count",
       "<table><caption class=\"c\">Items Table</caption>" + pic("3047") + "</table>",
       {}},
      {"caption of other case does not count", table("items table", pic("3047")), {}},
      {"no table before the caption",
       "<caption>Items Table</caption>" + pic("3047") + "</table>",
       {}},
      {"no closing tag", "<table><caption>Items Table</caption>" + pic("3047"), {}},
      {"the depth caption is no starter caption", table("Depth 4 Items Table", pic("3047")), {}},
      {"table not closed before the next: the scan runs to the first close",
       "<table><caption>Items Table</caption>" + pic("1055") + table("Boots Table", pic("3047")),
       {1055, 3047}},
      {"last table start before the caption",
       "<table>" + pic("1001") + "</table><table><caption>Items Table</caption>" + pic("1055") +
           "</table>",
       {1055}},
  };
  for (const auto& c : cases) EXPECT_EQ(table_item_ids(c.page, "Items Table"), c.want) << c.name;
}

TEST(ItemBuildPage, SixTablesMakeTheBuild) {
  util::ManualClock clock(1'765'000'000'000);
  const std::string page = "<html><body>" + table("Items Table", pic("1055") + pic("2003")) +
                           table("Boots Table", pic("3006") + pic("3047")) +
                           table("Builds Table", pic("6672") + pic("3031") + pic("3085")) +
                           table("Depth 4 Items Table", pic("3036") + pic("3031") + pic("3072")) +
                           table("Depth 5 Items Table", pic("3026") + pic("3036")) +
                           table("Depth 6 Items Table", pic("3139") + pic("3085") + pic("3072")) +
                           "</body></html>";
  auto build = parse_item_build_page(page, clock);
  ASSERT_TRUE(build) << build.error();
  EXPECT_EQ(build->serialize(),
            R"({"starter":[1055,2003],"boots":[3006,3047],"core":[6672,3031,3085],)"
            R"("situational":[3036,3072,3026,3139],"updatedAt":1765000000000,"stale":false,)"
            R"("quality":"current"})");
}

TEST(ItemBuildPage, StarterAndCoreAreRequiredBootsAreNot) {
  struct Case {
    const char* name;
    std::string page;
    bool ok;
  };
  const Case cases[] = {
      {"no boots table", table("Items Table", pic("1055")) + table("Builds Table", pic("6672")),
       true},
      {"builds table without pictures",
       table("Items Table", pic("1055")) + table("Boots Table", pic("3006")) +
           table("Builds Table", "<td>none</td>") + table("Depth 4 Items Table", pic("3036")),
       false},
      {"no items table", table("Builds Table", pic("6672")), false},
      {"empty page", "", false},
  };
  for (const auto& c : cases) {
    auto build = parse_item_build_page(c.page);
    EXPECT_EQ(build.has_value(), c.ok) << c.name;
    if (!build) {
      EXPECT_EQ(build.error(), "装备推荐页面结构已变化") << c.name;
    }
  }
}

TEST(ItemBuildPage, BuiltInBuildsFollowTheLane) {
  util::ManualClock clock(42);
  EXPECT_EQ(
      fallback_item_build("adc", clock).serialize(),
      R"({"starter":[1055,2003],"boots":[3006,3008],"core":[6672,3031,3085],)"
      R"("situational":[3036,3072,3026,3139],"updatedAt":42,"stale":true,"quality":"fallback"})");
  EXPECT_EQ(fallback_item_build("", clock).core, (std::vector<std::int64_t>{6657, 3089, 4645}));
  EXPECT_EQ(fallback_item_build("上单", clock).core, (std::vector<std::int64_t>{6657, 3089, 4645}));
  EXPECT_EQ(fallback_item_build(" sup ", clock).starter, (std::vector<std::int64_t>{3870, 2003}));
}

TEST(ItemBuildPage, CacheRecordsNeedEveryKeyAndNothingBehind) {
  const std::string good =
      R"({"starter":[1],"boots":[],"core":[2],"situational":[],"updatedAt":5,"stale":false,"quality":"current","extra":1})";
  EXPECT_TRUE(ItemBuildDto::deserialize(good));
  EXPECT_TRUE(ItemBuildDto::deserialize(good + " \n"));
  EXPECT_FALSE(ItemBuildDto::deserialize(good + "x"));
  EXPECT_FALSE(ItemBuildDto::deserialize(good.substr(0, good.size() - 3)));
  EXPECT_FALSE(ItemBuildDto::deserialize(
      R"({"starter":[1],"boots":[],"core":[2],"situational":[],"stale":false,"quality":"current"})"));
  EXPECT_FALSE(ItemBuildDto::deserialize(
      R"({"starter":[1.5],"boots":[],"core":[2],"situational":[],"updatedAt":5,"stale":false,"quality":"current"})"));
}

}  // namespace
}  // namespace vorn::lcu::loadouts
