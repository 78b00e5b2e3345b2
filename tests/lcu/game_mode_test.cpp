#include "lcu/game_mode.h"

#include <gtest/gtest.h>

namespace vorn::lcu::game_mode {
namespace {

std::vector<std::string> names(const std::vector<ModeCapability>& caps) {
  std::vector<std::string> out;
  for (auto c : caps) out.push_back(serialize(c));
  return out;
}

TEST(GameMode, Classify) {
  using V = std::vector<std::string>;
  const V rift = {"match_history",   "match_detail",   "live_roster",
                  "party_detection", "ranked_context", "pick_automation",
                  "ban_automation",  "rune_loadout",   "item_set_loadout"};
  const V aram = {"match_history",   "match_detail", "live_roster",
                  "party_detection", "bench_swap",   "aram_balance"};
  V mayhem = aram;
  mayhem.insert(mayhem.end(), {"augment_recommendations", "augment_catalog", "game_overlay"});
  const V history = {"match_history", "match_detail"};
  const V classic = {"match_history",   "match_detail",      "live_roster",
                     "party_detection", "classic_reference", "rune_loadout"};
  struct Case {
    const char* name;
    std::optional<std::int64_t> queue;
    std::optional<std::string> mode, type;
    const char* kind;
    std::optional<std::string> variant;
    V caps;
  };
  const Case cases[] = {
      {"ranked solo", 420, {}, {}, "rift", {}, rift},
      {"normal draft", 400, {}, {}, "rift", {}, rift},
      {"queue decides before text", 450, "CHERRY", {}, "aram", "standard", aram},
      {"mayhem queue", 2400, {}, {}, "aram", "mayhem", mayhem},
      {"arena queue", 1700, {}, {}, "arena", {}, history},
      {"classic queue", 2450, {}, {}, "classic", {}, classic},
      {"lower-case aram with blanks", {}, " \taram\xE3\x80\x80", {}, "aram", "standard", aram},
      {"needle order beats text order", {}, "ARAM", "X_ARAM_MAYHEM", "aram", "mayhem", mayhem},
      {"mayhem alone", 9999, "KIWI", "MAYHEM_EVENT", "aram", "mayhem", mayhem},
      {"cherry", {}, "CHERRY", {}, "arena", {}, history},
      {"arena in queue type", {}, {}, "arena_5v5", "arena", {}, history},
      {"unknown", 12345, "CLASSIC", "NORMAL", "unknown", {}, history},
      {"nothing", {}, {}, {}, "unknown", {}, history},
  };
  for (const auto& c : cases) {
    auto r = classify_mode(c.queue, 11, c.mode, c.type);
    EXPECT_STREQ(serialize(r.kind), c.kind) << c.name;
    EXPECT_EQ(r.variant ? std::optional<std::string>(serialize(*r.variant)) : std::nullopt,
              c.variant)
        << c.name;
    EXPECT_EQ(names(r.capabilities), c.caps) << c.name;
  }
}

TEST(GameMode, ContextJsonHasSevenKeysInOrder) {
  GameSessionContext c{"00ab00cd00ef0012",
                       "ChampSelect",
                       ModeKind::Arena,
                       std::nullopt,
                       std::nullopt,
                       std::nullopt,
                       {ModeCapability::MatchHistory}};
  EXPECT_EQ(
      nlohmann::ordered_json(c).dump(),
      R"({"sessionId":"00ab00cd00ef0012","phase":"ChampSelect","mode":"arena","variant":null,)"
      R"("queueId":null,"mapId":null,"capabilities":["match_history"]})");
  c.variant = ModeVariant::Mayhem;
  c.queue_id = 2400;
  c.map_id = 12;
  EXPECT_EQ(
      nlohmann::ordered_json(c).dump(),
      R"({"sessionId":"00ab00cd00ef0012","phase":"ChampSelect","mode":"arena","variant":"mayhem",)"
      R"("queueId":2400,"mapId":12,"capabilities":["match_history"]})");
}

}  // namespace
}  // namespace vorn::lcu::game_mode
