// Reading the client's recommended rune pages from its answer text, and what
// the page is shown of them.
#include "lcu/loadouts/rune_recommendations.h"

#include <gtest/gtest.h>

#include "support/env_guard.h"

namespace vorn::lcu::loadouts {
namespace {

// A recommendation with `perks` perks (ids 8001...), the first a keystone.
std::string rec(std::string_view id, int perks, std::string_view position = "MIDDLE",
                int primary = 8100) {
  std::string p;
  for (int i = 0; i < perks; ++i) {
    if (i) p += ",";
    p += R"({"id":)" + std::to_string(8001 + i) + R"(,"name":"P)" + std::to_string(i) +
         R"(","iconPath":"/lol-game-data/assets/v1/P.png","slotType":")" +
         (i == 0 ? "kKeyStone" : "kMixedRegularSplashable") + "\"}";
  }
  return R"({"recommendationId":")" + std::string(id) + R"(","position":")" +
         std::string(position) + R"(","primaryPerkStyleId":)" + std::to_string(primary) +
         R"(,"secondaryPerkStyleId":8200,"perks":[)" + p + R"(],"summonerSpellIds":[4,14]})";
}

std::vector<std::string> ids_of(std::string_view text) {
  auto raw = read_recommended_pages(text);
  EXPECT_TRUE(raw) << raw.error();
  std::vector<std::string> out;
  for (auto& dto : rune_recommendation_dtos(std::move(*raw))) out.push_back(dto.recommendation_id);
  return out;
}

TEST(RuneRecommendations, StrictReadingOfTheAnswer) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"empty array", "[]", true},
      {"missing keys take defaults", R"([{},{"perks":[{}]}])", true},
      {"unknown keys ignored", R"([{"extra":{"a":[1]},"position":"TOP"}])", true},
      {"a null name", R"([{"perks":[{"id":1,"name":null}]}])", false},
      {"a fraction id", R"([{"perks":[{"id":8112.5}]}])", false},
      {"an exponent id", R"([{"primaryPerkStyleId":8e3}])", false},
      {"a duplicate key", R"([{"position":"TOP","position":"MID"}])", false},
      {"2^63", R"([{"primaryPerkStyleId":9223372036854775808}])", false},
      {"an id as text", R"([{"perks":[{"id":"8112"}]}])", false},
      {"an object, not an array", R"({"perks":[]})", false},
      {"an empty body", "", false},
      {"trailing text", "[] x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_recommended_pages(c.text).has_value(), c.ok) << c.name;
}

TEST(RuneRecommendations, FirstThreeCompleteEntriesAreKept) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"five complete: the first three",
       "[" + rec("a", 9) + "," + rec("b", 9) + "," + rec("c", 9) + "," + rec("d", 9) + "," +
           rec("e", 9) + "]",
       {"a", "b", "c"}},
      {"first short, fourth never looked at",
       "[" + rec("a", 8) + "," + rec("b", 9) + "," + rec("c", 11) + "," + rec("d", 9) + "]",
       {"b", "c"}},
      {"none complete", "[" + rec("a", 3) + "]", {}},
      {"9 perks of which one id 0",
       R"([{"recommendationId":"z","perks":[{"id":0},{"id":1},{"id":2},{"id":3},{"id":4},{"id":5},{"id":6},{"id":7},{"id":8}]}])",
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids_of(c.text), c.want) << c.name;
}

TEST(RuneRecommendations, ConvertedEntriesAsThePageSeesThem) {
  testing::EnvGuard mirror("VORN_GAME_DATA_URL", "https://mirror.test");
  auto raw = read_recommended_pages("[" + rec("a", 11, " utility ") + "]");
  ASSERT_TRUE(raw);
  auto dtos = rune_recommendation_dtos(std::move(*raw));
  ASSERT_EQ(dtos.size(), 1u);
  EXPECT_EQ(dtos[0].perks.size(), 11u);
  EXPECT_EQ(dtos[0].position, "UTILITY");
  EXPECT_EQ(dtos[0].keystone_name, "P0");
  auto j = json::write(dtos[0]);
  j["perks"] = nlohmann::ordered_json::array({j["perks"][0]});
  EXPECT_EQ(j.dump(),
            R"({"recommendationId":"a","position":"UTILITY","primaryStyleId":8100,)"
            R"("secondaryStyleId":8200,"keystoneName":"P0","perks":[{"id":8001,"name":"P0",)"
            R"("shortDesc":"","iconUrl":"https://mirror.test/latest/plugins/rcp-be-lol-game-data/)"
            R"(global/default/v1/p.png","slotType":"kKeyStone"}],"summonerSpellIds":[4,14]})");

  struct Case {
    const char* name;
    std::string slot;
    std::string position;
    std::string want_keystone, want_position;
  };
  const Case cases[] = {
      {"no keystone", "kMixed", "", "推荐符文", "MIDDLE"},
      {"keystone of other case", "kkeystone", "jungle", "推荐符文", "JUNGLE"},
  };
  for (const auto& c : cases) {
    std::string perks;
    for (int i = 1; i <= 9; ++i)
      perks += std::string(i > 1 ? "," : "") + R"({"id":)" + std::to_string(i) +
               R"(,"name":"n","slotType":")" + c.slot + "\"}";
    auto r =
        read_recommended_pages(R"([{"position":")" + c.position + R"(","perks":[)" + perks + "]}]");
    ASSERT_TRUE(r) << c.name;
    auto d = rune_recommendation_dtos(std::move(*r));
    ASSERT_EQ(d.size(), 1u) << c.name;
    EXPECT_EQ(d[0].keystone_name, c.want_keystone) << c.name;
    EXPECT_EQ(d[0].position, c.want_position) << c.name;
  }
}

TEST(RuneRecommendations, IconAddressesFollowTheCatalogueRule) {
  testing::EnvGuard mirror("VORN_GAME_DATA_URL", "https://mirror.test");
  const std::string base =
      "https://mirror.test/latest/plugins/rcp-be-lol-game-data/global/default/";
  struct Case {
    std::string path, want;
  };
  const Case cases[] = {
      {"/lol-game-data/assets/Perk-Images/Styles/Rune.png", base + "perk-images/styles/rune.png"},
      {"\\lol-game-data\\assets\\Perk-Images\\Styles\\Rune.png",
       base + "perk-images/styles/rune.png"},
      {"//Foo/Bar.png", base + "foo/bar.png"},
      {"", base},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_url(c.path), c.want) << c.path;
}

}  // namespace
}  // namespace vorn::lcu::loadouts
