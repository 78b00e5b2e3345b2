// The loadout helpers: names for page names and titles, lanes, champion keys,
// the wall clock, the apply reply and the item-set list edits.
#include "lcu/loadouts/helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::lcu::loadouts {
namespace {

std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(LoadoutHelpers, SanitizeNameTrimsDropsControlsAndCountsCharacters) {
  struct Case {
    const char* name;
    std::string input;
    std::size_t max;
    std::string want;
  };
  const Case cases[] = {
      {"spaces and tab around", " \t阿狸 \n", 32, "阿狸"},
      {"only white space and controls", " \x01\t\x7f\u3000\u0085 ", 32, ""},
      {"inner controls dropped, inner space kept", "Lee\x02 Sin\xc2\x9f", 32, "Lee Sin"},
      {"40 Chinese characters cut to 32", repeat("狸", 40), 32, repeat("狸", 32)},
      {"32 Chinese characters stay whole", repeat("狸", 32), 32, repeat("狸", 32)},
      {"space behind a leading control stays", "\x01 Ahri", 32, " Ahri"},
      {"limit 0", "Ahri", 0, ""},
      {"ill-formed bytes count as one character each",
       "a\xff\xfe"
       "b",
       3, "a\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_name(c.input, c.max), c.want) << c.name;
}

TEST(LoadoutHelpers, NormalizePositionMapsTheTable) {
  struct Case {
    std::string input;
    std::string_view want;
  };
  const Case cases[] = {
      {"TOP", "TOP"},         {" jungle\t", "JUNGLE"}, {"jug", "JUNGLE"},
      {"adc", "BOTTOM"},      {"Bot", "BOTTOM"},       {"bottom", "BOTTOM"},
      {"support", "UTILITY"}, {"sup", "UTILITY"},      {"\u3000utility ", "UTILITY"},
      {"mid", "MIDDLE"},      {"", "MIDDLE"},          {"中单", "MIDDLE"},
      {"toplane", "MIDDLE"},  {"t op", "MIDDLE"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_position(c.input), c.want) << c.input;
}

TEST(LoadoutHelpers, ChampionKeyIsLowerAsciiOfAtMost40Bytes) {
  const std::string bad(kChampionKeyUnavailable);
  struct Case {
    std::string input;
    Result<std::string> want;
  };
  const Case cases[] = {
      {" MonkeyKing ", "wukong"},
      {"monkeyking", "wukong"},
      {"MissFortune", "missfortune"},
      {"Kha'Zix", std::unexpected(bad)},
      {"jarvan-iv", std::unexpected(bad)},
      {"lee sin", std::unexpected(bad)},
      {"nidalée", std::unexpected(bad)},
      {"", std::unexpected(bad)},
      {" \t ", std::unexpected(bad)},
      {"../x", std::unexpected(bad)},
      {"a/b", std::unexpected(bad)},
      {"a%2Fb", std::unexpected(bad)},
      {std::string(41, 'a'), std::unexpected(bad)},
      {std::string(40, 'a'), std::string(40, 'a')},
      {"ahri2", "ahri2"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_champion_key(c.input), c.want) << c.input;
}

TEST(LoadoutHelpers, NowMsReadsTheClockAndIsNeverNegative) {
  util::ManualClock clock(1'700'000'000'123);
  EXPECT_EQ(now_ms(clock), 1'700'000'000'123);
  clock.set_wall_ms(-5);
  EXPECT_EQ(now_ms(clock), 0);
  EXPECT_GT(now_ms(), 1'600'000'000'000);
}

TEST(LoadoutHelpers, ShortErrorHoldsTheMessage) {
  Result<int> r = short_error(kNoChampion);
  EXPECT_EQ(r.error(), "请先选择英雄");
}

TEST(LoadoutHelpers, ApplyResultIsCompactWithAppliedFirst) {
  const std::string body = ApplyResult{true, "VORN · 峡谷 · 阿狸"}.to_json();
  EXPECT_EQ(body, R"({"applied":true,"label":"VORN · 峡谷 · 阿狸"})");
}

TEST(LoadoutHelpers, RemoveItemSetsWithUidRemovesEveryStringMatchOnly) {
  auto sets =
      nlohmann::json::parse(R"([{"uid":"a","n":1},{"uid":"b"},{"uid":"a","n":2},3,{"uid":1}])");
  remove_item_sets_with_uid(sets, "a");
  EXPECT_EQ(sets.dump(), R"([{"uid":"b"},3,{"uid":1}])");

  auto not_array = nlohmann::json::parse(R"({"uid":"a"})");
  remove_item_sets_with_uid(not_array, "a");
  EXPECT_EQ(not_array.dump(), R"({"uid":"a"})");
}

TEST(LoadoutHelpers, BlockItemsGivesOneEntryPerIdInOrder) {
  const std::vector<std::int64_t> ids = {1055, 2003, 1055, -7};
  EXPECT_EQ(block_items(ids).dump(),
            R"([{"count":1,"id":"1055"},{"count":1,"id":"2003"},{"count":1,"id":"1055"},)"
            R"({"count":1,"id":"-7"}])");
  EXPECT_EQ(block_items({}).dump(), "[]");
}

}  // namespace
}  // namespace vorn::lcu::loadouts
