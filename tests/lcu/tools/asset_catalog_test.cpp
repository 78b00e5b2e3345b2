// The item and summoner-spell document reader and the icon address rule.
#include <gtest/gtest.h>

#include "lcu/tools/asset_catalog.h"
#include "lcu/tools/mirror.h"
#include "support/files.h"
#include "support/test_app.h"

namespace vorn::lcu::tools {
namespace {

json::FlatDocument flat(std::string text) {
  return *json::FlatDocument::read(std::move(text));
}

constexpr const char* kBase = "https://mirror.test";
const std::string kIcons =
    std::string(kBase) + "/latest/plugins/rcp-be-lol-game-data/global/default/";

TEST(AssetUrl, FormsTheMirrorAddressOfAnAssetPath) {
  struct Case {
    const char* name;
    std::string path;
    std::string want_rest;
  };
  const Case cases[] = {
      {"the documented form", "/lol-game-data/assets/ASSETS/Items/Icons2D/1001.png",
       "assets/items/icons2d/1001.png"},
      {"prefix in another case", "/LOL-Game-Data/Assets/x.PNG", "x.png"},
      {"backslashes", "\\lol-game-data\\assets\\ASSETS\\Spells\\Flash.png",
       "assets/spells/flash.png"},
      {"no prefix: leading slashes dropped", "///data/spells/icons2d/a.png",
       "data/spells/icons2d/a.png"},
      {"no leading slash", "assets/a.png", "assets/a.png"},
      {"the prefix alone", "/lol-game-data/assets/", ""},
      {"prefix without its final slash", "/lol-game-data/assets", "lol-game-data/assets"},
      {"a doubled slash before the prefix", "//lol-game-data/assets/a.png",
       "lol-game-data/assets/a.png"},
      {"non-ASCII unchanged", "/lol-game-data/assets/Ä中.png", "Ä中.png"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_url(kBase, c.path), kIcons + c.want_rest) << c.name;
}

// Blank names, empty icons, wrong types, mixed-case and backslash paths.
const char* const kItemsFixture = R"([
  {"id": 1001, "name": "鞋子", "iconPath": "/lol-game-data/assets/ASSETS/Items/Icons2D/1001_Class_T1_BootsofSpeed.png", "price": 300},
  {"id": 1002, "name": "  \u3000 ", "iconPath": "/a.png"},
  {"id": 1003, "name": "", "iconPath": "/a.png"},
  {"id": 1004, "name": "空图标", "iconPath": ""},
  {"id": 1005, "name": "无图标"},
  {"id": 1006, "name": "数字图标", "iconPath": 7},
  {"id": 1007, "name": 12, "iconPath": "/a.png"},
  {"id": 0, "name": "零", "iconPath": "/a.png"},
  {"id": "1008", "name": "文本", "iconPath": "/a.png"},
  {"id": 2.5, "name": "小数", "iconPath": "/a.png"},
  {"id": 7.0, "name": "整小数", "iconPath": "/a.png"},
  {"id": -1, "name": "负数", "iconPath": "/a.png"},
  {"id": 9223372036854775808, "name": "过大", "iconPath": "/a.png"},
  {"id": 9223372036854775807, "name": "\u6700\u5927", "iconPath": "/a.png"},
  {"id": 1012, "name": "重复", "iconPath": "/a.png", "id": 0},
  {"id": 1009, "name": "\u00a0 长剑\t", "iconPath": "\\lol-game-data\\assets\\ASSETS\\Items\\Icons2D\\1036.png"},
  {"id": 1010, "name": "长剑", "iconPath": "/LOL-GAME-DATA/ASSETS/x.png"},
  "text", 5, null, {},
  {"id": 1011, "name": "Boots", "iconPath": "data/x.png"}
])";

TEST(AssetCatalog, KeepsCompleteEntriesTrimmedAndSorted) {
  auto entries = parse_asset_catalog(flat(kItemsFixture), kBase);
  ASSERT_TRUE(entries) << entries.error();
  const std::vector<CatalogEntry> want = {
      {1011, "Boots", kIcons + "data/x.png"},
      {9223372036854775807, "最大", kIcons + "a.png"},
      {1009, "长剑", kIcons + "assets/items/icons2d/1036.png"},
      {1010, "长剑", kIcons + "x.png"},
      {1001, "鞋子", kIcons + "assets/items/icons2d/1001_class_t1_bootsofspeed.png"},
  };
  EXPECT_EQ(*entries, want);
}

TEST(AssetCatalog, NoArrayIsInvalidAndEmptyArraysAreEmpty) {
  for (const char* text : {"{}", "null", "\"x\""}) {
    EXPECT_EQ(parse_asset_catalog(flat(text), kBase),
              std::unexpected(std::string("asset catalog invalid")))
        << text;
  }
  EXPECT_EQ(parse_asset_catalog(flat("[{}]"), kBase), std::vector<CatalogEntry>{});
}

TEST(AssetCatalog, CacheReadsAndReply) {
  testing::TempDir dir;
  testing::write_text(dir.path() / "bad", "[{\"id\":1,");
  auto bad = read_catalog_cache(dir.path() / "bad", kBase);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("[json.exception.parse_error")) << bad.error();
  EXPECT_EQ(read_catalog_cache(dir.path() / "none", kBase),
            std::unexpected(std::string("No such file or directory (os error 2)")));

  EXPECT_EQ(catalog_json_body({{4, "闪现", "https://x/a.png"}}),
            R"([{"id":4,"name":"闪现","iconUrl":"https://x/a.png"}])");
}

TEST(AssetCatalog, KindsHaveTheirOwnFileAndPath) {
  EXPECT_STREQ(catalog_kind(Catalog::Items).cache_file, "items-zh_cn.json");
  EXPECT_STREQ(catalog_kind(Catalog::SummonerSpells).cache_file, "summoner-spells-zh_cn.json");
  EXPECT_EQ(catalog_kind(Catalog::Items).mirror_path,
            "/latest/plugins/rcp-be-lol-game-data/global/zh_cn/v1/items.json");
  EXPECT_EQ(catalog_kind(Catalog::SummonerSpells).mirror_path,
            "/latest/plugins/rcp-be-lol-game-data/global/zh_cn/v1/summoner-spells.json");
}

}  // namespace
}  // namespace vorn::lcu::tools
