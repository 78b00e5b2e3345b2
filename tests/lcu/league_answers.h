#pragma once
// League-client answers for career tests: summoners, ranked stats, history
// games and match details in the client's own shapes. A player's history is a
// list of games, index 0 the newest.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::lcu::api::testing {

inline nlohmann::json summoner_answer(const std::string& puuid, const std::string& game_name,
                                      const std::string& tag = "EUW") {
  return {{"puuid", puuid},       {"gameName", game_name}, {"tagLine", tag},
          {"summonerLevel", 101}, {"profileIconId", 7},    {"xpSinceLastLevel", 1},
          {"xpUntilNextLevel", 2}};
}

inline nlohmann::json ranked_answer(const std::string& solo_tier) {
  return {{"queueMap",
           {{"RANKED_SOLO_5x5",
             {{"tier", solo_tier},
              {"division", "II"},
              {"leaguePoints", 40},
              {"wins", 9},
              {"losses", 3}}}}}};
}

// A readable history entry; creation falls with the index, so the newest game
// has the highest creation time.
inline nlohmann::json history_game(std::uint64_t game_id, std::int64_t creation, bool win = true,
                                   std::int64_t queue_id = 420, bool remake = false) {
  return {{"gameId", game_id},
          {"queueId", queue_id},
          {"gameCreation", creation},
          {"gameDuration", 1500},
          {"participants",
           {{{"championId", 51},
             {"spell1Id", 4},
             {"spell2Id", 7},
             {"stats",
              {{"win", win},
               {"kills", 5},
               {"deaths", 2},
               {"assists", 7},
               {"totalMinionsKilled", 150},
               {"neutralMinionsKilled", 10},
               {"gameEndedInEarlySurrender", remake},
               {"item0", 3031}}}}}}};
}

// An entry the history reader drops (no participants).
inline nlohmann::json unreadable_game(std::uint64_t game_id) {
  return {{"gameId", game_id}, {"queueId", 420}};
}

// `count` games with ids first_id, first_id + 1, ..., newest first.
inline std::vector<nlohmann::json> history_of(std::size_t count, std::uint64_t first_id = 1000) {
  std::vector<nlohmann::json> games;
  for (std::size_t i = 0; i < count; ++i)
    games.push_back(history_game(
        first_id + i, 1'800'000'000'000 - static_cast<std::int64_t>(i) * 60'000, i % 3 != 1));
  return games;
}

inline nlohmann::json history_answer(const std::vector<nlohmann::json>& games) {
  return {{"games", {{"games", games}}}};
}

struct DetailPlayer {
  std::string puuid;
  bool win;
  std::int64_t kills;
};

// A match detail; participant i has participantId i + 1 and plays for team
// 100 when it wins, else 200.
inline nlohmann::json detail_answer(std::uint64_t game_id, const std::vector<DetailPlayer>& players,
                                    std::int64_t queue_id = 420, std::int64_t duration = 1500) {
  nlohmann::json participants = nlohmann::json::array(), identities = nlohmann::json::array();
  for (std::size_t i = 0; i < players.size(); ++i) {
    const auto& p = players[i];
    participants.push_back({{"participantId", i + 1},
                            {"championId", 10 + i},
                            {"teamId", p.win ? 100 : 200},
                            {"stats",
                             {{"win", p.win},
                              {"kills", p.kills},
                              {"deaths", 3},
                              {"assists", 4},
                              {"totalDamageDealtToChampions", 1000 * p.kills},
                              {"goldEarned", 9000},
                              {"totalMinionsKilled", 100}}}});
    identities.push_back(
        {{"participantId", i + 1},
         {"player",
          {{"puuid", p.puuid}, {"gameName", "P" + std::to_string(i)}, {"tagLine", "T"}}}});
  }
  return {{"gameId", game_id},
          {"queueId", queue_id},
          {"gameCreation", 1'800'000'000'000},
          {"gameDuration", duration},
          {"participants", participants},
          {"participantIdentities", identities},
          {"teams", {{{"teamId", 100}, {"towerKills", 9}}, {{"teamId", 200}, {"towerKills", 2}}}}};
}

}  // namespace vorn::lcu::api::testing
