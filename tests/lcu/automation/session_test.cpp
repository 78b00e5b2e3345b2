#include "lcu/automation/session.h"

#include <gtest/gtest.h>

namespace vorn::lcu::automation {
namespace {

using nlohmann::json;

TEST(AutomationSession, CollectBans) {
  struct Case {
    const char* name;
    const char* session;
    ChampionIds want;
  };
  const Case cases[] = {
      {"mine then theirs", R"({"bans":{"theirTeamBans":[3,4],"myTeamBans":[1,2]}})", {1, 2, 3, 4}},
      {"only integers",
       R"({"bans":{"myTeamBans":[1,"2",2.5,null,-4,0],"theirTeamBans":"x"}})",
       {1, -4, 0}},
      {"bans not an object", R"({"bans":[1,2]})", {}},
      {"no bans", R"({})", {}},
      {"session not an object", R"([1])", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(collect_bans(json::parse(c.session)), c.want) << c.name;
}

TEST(AutomationSession, AssignedPosition) {
  struct Case {
    const char* name;
    const char* session;
    std::int64_t cell;
    std::string want;
  };
  const Case cases[] = {
      {"first match",
       R"({"myTeam":[{"cellId":1,"assignedPosition":"top"},{"cellId":1,"assignedPosition":"middle"}]})",
       1, "top"},
      {"empty text", R"({"myTeam":[{"cellId":1,"assignedPosition":""}]})", 1, ""},
      {"not a text", R"({"myTeam":[{"cellId":1,"assignedPosition":3}]})", 1, ""},
      {"cell as text", R"({"myTeam":[{"cellId":"1","assignedPosition":"top"}]})", 1, ""},
      {"no such cell", R"({"myTeam":[{"cellId":2,"assignedPosition":"top"}]})", 1, ""},
      {"myTeam not an array", R"({"myTeam":{"cellId":1}})", 1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(assigned_position(json::parse(c.session), c.cell), c.want) << c.name;
}

TEST(AutomationSession, CandidatesAndAllowed) {
  config::AuxConfig s;
  s.auto_ban_top = {10, 20};
  s.auto_ban_default = {20, 30};
  s.auto_pick_jug = {5, 5, 0, -1};
  s.auto_pick_default = {5, 6};
  s.auto_pick_sup = {99};
  struct Case {
    const char* name;
    std::string lane;
    ActionKind kind;
    ChampionIds banned;
    ChampionIds want_list, want_allowed;
  };
  const Case cases[] = {
      {"lane then default", "top", ActionKind::Ban, {10}, {10, 20, 30}, {20, 30}},
      {"lane list kept as is, default deduplicated",
       "jungle",
       ActionKind::Pick,
       {},
       {5, 5, 0, -1, 6},
       {5, 5, 6}},
      {"utility", "utility", ActionKind::Pick, {99}, {99, 5, 6}, {5, 6}},
      {"no lane", "", ActionKind::Ban, {}, {20, 30}, {20, 30}},
      {"unknown lane", "TOP", ActionKind::Ban, {20, 30}, {20, 30}, {}},
  };
  for (const auto& c : cases) {
    auto list = candidate_list(s, c.lane, c.kind);
    EXPECT_EQ(list, c.want_list) << c.name;
    retain_allowed(list, c.banned);
    EXPECT_EQ(list, c.want_allowed) << c.name;
  }
}

TEST(AutomationSession, ActionOpen) {
  json s = json::parse(R"({"actions":[5,[{"id":1,"type":"ban","isInProgress":true}],[],
    [{"id":2,"type":"pick","isInProgress":true,"completed":true},
     {"id":3,"type":"pick","isInProgress":1},
     {"id":4,"type":"pick","isInProgress":true,"completed":"true"}]]})");
  struct Case {
    std::int64_t id;
    const char* type;
    bool want;
  };
  const Case cases[] = {{1, "ban", true},   {1, "pick", false}, {2, "pick", false},
                        {3, "pick", false}, {4, "pick", true},  {9, "pick", false}};
  for (const auto& c : cases) EXPECT_EQ(action_open(s, c.id, c.type), c.want) << c.id;
  EXPECT_FALSE(action_open(json::parse(R"({"actions":{}})"), 1, "ban"));
}

TEST(AutomationSession, CellAndTimer) {
  EXPECT_EQ(local_cell(json::parse(R"({"localPlayerCellId":3})")), 3);
  EXPECT_EQ(local_cell(json::parse(R"({"localPlayerCellId":3.0})")), -1);
  EXPECT_EQ(local_cell(json::parse(R"({"localPlayerCellId":-4})")), -4);
  EXPECT_EQ(time_left_ms(json::parse(R"({"timer":{"adjustedTimeLeftInPhase":30000}})")), 30000);
  EXPECT_EQ(time_left_ms(json::parse(R"({"timer":{"adjustedTimeLeftInPhase":"30000"}})")), 1000);
  EXPECT_EQ(time_left_ms(json::parse(R"({"timer":5})")), 1000);
  EXPECT_EQ(
      time_left_ms(json::parse(R"({"timer":{"adjustedTimeLeftInPhase":18446744073709551615}})")),
      1000);
}

}  // namespace
}  // namespace vorn::lcu::automation
