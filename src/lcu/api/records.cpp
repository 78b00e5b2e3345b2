#include "lcu/api/records.h"

namespace vorn::lcu::api {
namespace {

nlohmann::ordered_json nullable(const std::optional<std::int64_t>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const SummonerProfileDto& v) {
  j = nlohmann::ordered_json{{"puuid", v.puuid},
                             {"gameName", v.game_name},
                             {"tagLine", v.tag_line},
                             {"displayName", v.display_name},
                             {"summonerLevel", v.summoner_level},
                             {"profileIconId", v.profile_icon_id},
                             {"xpSinceLastLevel", v.xp_since_last_level},
                             {"xpUntilNextLevel", v.xp_until_next_level}};
}

void to_json(nlohmann::ordered_json& j, const RankQueueDto& v) {
  j = nlohmann::ordered_json{{"tier", v.tier},
                             {"division", v.division},
                             {"lp", v.lp},
                             {"wins", v.wins},
                             {"losses", v.losses}};
}

void to_json(nlohmann::ordered_json& j, const RankInfoDto& v) {
  j = nlohmann::ordered_json{{"solo", v.solo}, {"flex", v.flex}};
}

void to_json(nlohmann::ordered_json& j, const CareerMatchDto& v) {
  j = nlohmann::ordered_json{
      {"gameId", v.game_id},
      {"queueId", v.queue_id},
      {"queueKey", v.queue_key},
      {"gameCreation", v.game_creation},
      {"gameDuration", v.game_duration},
      {"win", v.win},
      {"remake", v.remake},
      {"championId", v.champion_id},
      {"kills", v.kills},
      {"deaths", v.deaths},
      {"assists", v.assists},
      {"cs", v.cs},
      {"spell1Id", v.spell1_id},
      {"spell2Id", v.spell2_id},
      {"itemIds", v.item_ids},
      {"augmentIds", v.augment_ids},
      {"performanceScore", v.performance_score},
      {"award", v.award ? nlohmann::ordered_json(*v.award) : nlohmann::ordered_json(nullptr)}};
}

void to_json(nlohmann::ordered_json& j, const MatchParticipantDto& v) {
  j = nlohmann::ordered_json{{"puuid", v.puuid},
                             {"riotId", v.riot_id},
                             {"championId", v.champion_id},
                             {"teamId", v.team_id},
                             {"kills", v.kills},
                             {"deaths", v.deaths},
                             {"assists", v.assists},
                             {"cs", v.cs},
                             {"win", v.win},
                             {"itemIds", v.item_ids},
                             {"augmentIds", v.augment_ids},
                             {"spell1Id", v.spell1_id},
                             {"spell2Id", v.spell2_id},
                             {"champLevel", v.champ_level},
                             {"goldEarned", v.gold_earned},
                             {"damageToChampions", v.damage_to_champions},
                             {"visionScore", v.vision_score},
                             {"performanceScore", v.performance_score}};
}

void to_json(nlohmann::ordered_json& j, const MatchTeamDto& v) {
  j = nlohmann::ordered_json{{"teamId", v.team_id},
                             {"towerKills", nullable(v.tower_kills)},
                             {"dragonKills", nullable(v.dragon_kills)},
                             {"baronKills", nullable(v.baron_kills)},
                             {"inhibitorKills", nullable(v.inhibitor_kills)}};
}

void to_json(nlohmann::ordered_json& j, const MatchDetailDto& v) {
  j = nlohmann::ordered_json{{"gameId", v.game_id},
                             {"queueId", v.queue_id},
                             {"queueKey", v.queue_key},
                             {"gameCreation", v.game_creation},
                             {"gameDuration", v.game_duration},
                             {"participants", v.participants},
                             {"teams", v.teams},
                             {"hasAugmentData", v.has_augment_data}};
}

void to_json(nlohmann::ordered_json& j, const CareerSummaryDto& v) {
  j = nlohmann::ordered_json{{"profile", v.profile}, {"rank", v.rank},      {"matches", v.matches},
                             {"wins", v.wins},       {"losses", v.losses},  {"kills", v.kills},
                             {"deaths", v.deaths},   {"assists", v.assists}};
}

std::expected<std::string, std::string> compact(const nlohmann::ordered_json& value) {
  try {
    return value.dump();
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace vorn::lcu::api
