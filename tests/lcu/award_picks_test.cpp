// The store's MVP/SVP picks over the case table that the interface's match dialog also runs
// (ui/tests/careerLogic.test.ts): in two-team games a match row and its dialog must agree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lcu/career_store/awards.h"

namespace vorn::lcu::career_store {
namespace {

using nlohmann::json;

// Checks pick_mvp and pick_svp against a JSON table found relative to this source file, so the
// working directory does not matter. Each case's participants become DTOs, both pickers run over
// them, and the puuid of each pick is compared with the expected one. The case name is attached to
// a failure, since one test covers the whole table.
json read_cases() {
  const auto path = std::filesystem::path(__FILE__).parent_path() / "../data/award_picks.json";
  std::ifstream in(path);
  // EXPECT is used because ASSERT cannot return from a non-void function; parsing a file that did
  // not open then throws.
  EXPECT_TRUE(in) << path;
  return json::parse(in);
}

api::MatchParticipantDto participant(const json& j) {
  api::MatchParticipantDto p;
  p.puuid = j.at("puuid").get<std::string>();
  p.team_id = j.at("teamId").get<std::int64_t>();
  p.win = j.at("win").get<bool>();
  p.performance_score = j.at("performanceScore").get<double>();
  p.damage_to_champions = j.at("damageToChampions").get<std::int64_t>();
  p.kills = j.at("kills").get<std::int64_t>();
  p.deaths = j.at("deaths").get<std::int64_t>();
  p.assists = j.at("assists").get<std::int64_t>();
  return p;
}

// No pick becomes JSON null, so the table can expect "nobody" with a plain null.
json puuid_of(const std::optional<api::MatchParticipantDto>& pick) {
  return pick ? json(pick->puuid) : json(nullptr);
}

TEST(AwardPicks, SharedCasesWithTheMatchDialog) {
  const json cases = read_cases();
  // An empty table would run no iteration and pass without checking a pick.
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    std::vector<api::MatchParticipantDto> participants;
    for (const auto& p : c.at("participants")) participants.push_back(participant(p));
    const auto name = c.at("name").get<std::string>();
    EXPECT_EQ(puuid_of(pick_mvp(participants)), c.at("mvp")) << name;
    EXPECT_EQ(puuid_of(pick_svp(participants)), c.at("svp")) << name;
  }
}

}  // namespace
}  // namespace vorn::lcu::career_store
