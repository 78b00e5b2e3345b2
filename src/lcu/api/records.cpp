// The career records' tables: one per record, for the writer and the strict
// reader of the texts the program stores itself (json/record.h).
#include "lcu/api/records.h"

#include "json/compact.h"
#include "json/record.h"

namespace vorn::lcu::api {

using json::field;
using json::Optional;

const json::Record<SummonerProfileDto>& record_of(json::Tag<SummonerProfileDto>) {
  using R = SummonerProfileDto;
  static const json::Record<R> record("SummonerProfileDto",
                                      {
                                          field<&R::puuid>("puuid"),
                                          field<&R::game_name>("gameName"),
                                          field<&R::tag_line>("tagLine"),
                                          field<&R::display_name>("displayName"),
                                          field<&R::summoner_level>("summonerLevel"),
                                          field<&R::profile_icon_id>("profileIconId"),
                                          field<&R::xp_since_last_level>("xpSinceLastLevel"),
                                          field<&R::xp_until_next_level>("xpUntilNextLevel"),
                                      });
  return record;
}

const json::Record<RankQueueDto>& record_of(json::Tag<RankQueueDto>) {
  using R = RankQueueDto;
  static const json::Record<R> record("RankQueueDto", {
                                                          field<&R::tier>("tier"),
                                                          field<&R::division>("division"),
                                                          field<&R::lp>("lp"),
                                                          field<&R::wins>("wins"),
                                                          field<&R::losses>("losses"),
                                                      });
  return record;
}

const json::Record<RankInfoDto>& record_of(json::Tag<RankInfoDto>) {
  using R = RankInfoDto;
  static const json::Record<R> record("RankInfoDto", {
                                                         field<&R::solo>("solo"),
                                                         field<&R::flex>("flex"),
                                                     });
  return record;
}

const json::Record<CareerMatchDto>& record_of(json::Tag<CareerMatchDto>) {
  using R = CareerMatchDto;
  static const json::Record<R> record("CareerMatchDto",
                                      {
                                          field<&R::game_id>("gameId"),
                                          field<&R::queue_id>("queueId"),
                                          field<&R::queue_key>("queueKey"),
                                          field<&R::game_creation>("gameCreation"),
                                          field<&R::game_duration>("gameDuration"),
                                          field<&R::win>("win"),
                                          field<&R::remake>("remake"),
                                          field<&R::champion_id>("championId"),
                                          field<&R::kills>("kills"),
                                          field<&R::deaths>("deaths"),
                                          field<&R::assists>("assists"),
                                          field<&R::cs>("cs"),
                                          field<&R::spell1_id>("spell1Id"),
                                          field<&R::spell2_id>("spell2Id"),
                                          field<&R::item_ids>("itemIds"),
                                          field<&R::augment_ids>("augmentIds"),
                                          field<&R::performance_score>("performanceScore"),
                                          field<&R::award>("award"),
                                      });
  return record;
}

// Absent optional keys keep the record's defaults: an empty augment list, 0
// for the three sums and 0.0 for the score.
const json::Record<MatchParticipantDto>& record_of(json::Tag<MatchParticipantDto>) {
  using R = MatchParticipantDto;
  static const json::Record<R> record(
      "MatchParticipantDto", {
                                 field<&R::puuid>("puuid"),
                                 field<&R::riot_id>("riotId"),
                                 field<&R::champion_id>("championId"),
                                 field<&R::team_id>("teamId"),
                                 field<&R::kills>("kills"),
                                 field<&R::deaths>("deaths"),
                                 field<&R::assists>("assists"),
                                 field<&R::cs>("cs"),
                                 field<&R::win>("win"),
                                 field<&R::item_ids>("itemIds"),
                                 field<&R::augment_ids>("augmentIds", Optional),
                                 field<&R::spell1_id>("spell1Id"),
                                 field<&R::spell2_id>("spell2Id"),
                                 field<&R::champ_level>("champLevel"),
                                 field<&R::gold_earned>("goldEarned", Optional),
                                 field<&R::damage_to_champions>("damageToChampions", Optional),
                                 field<&R::vision_score>("visionScore", Optional),
                                 field<&R::performance_score>("performanceScore", Optional),
                             });
  return record;
}

const json::Record<MatchTeamDto>& record_of(json::Tag<MatchTeamDto>) {
  using R = MatchTeamDto;
  static const json::Record<R> record("MatchTeamDto",
                                      {
                                          field<&R::team_id>("teamId"),
                                          field<&R::tower_kills>("towerKills", Optional),
                                          field<&R::dragon_kills>("dragonKills", Optional),
                                          field<&R::baron_kills>("baronKills", Optional),
                                          field<&R::inhibitor_kills>("inhibitorKills", Optional),
                                      });
  return record;
}

const json::Record<MatchDetailDto>& record_of(json::Tag<MatchDetailDto>) {
  using R = MatchDetailDto;
  static const json::Record<R> record("MatchDetailDto",
                                      {
                                          field<&R::game_id>("gameId"),
                                          field<&R::queue_id>("queueId"),
                                          field<&R::queue_key>("queueKey"),
                                          field<&R::game_creation>("gameCreation"),
                                          field<&R::game_duration>("gameDuration"),
                                          field<&R::participants>("participants"),
                                          field<&R::teams>("teams", Optional),
                                          field<&R::has_augment_data>("hasAugmentData", Optional),
                                      });
  return record;
}

const json::Record<CareerSummaryDto>& record_of(json::Tag<CareerSummaryDto>) {
  using R = CareerSummaryDto;
  static const json::Record<R> record("CareerSummaryDto", {
                                                              field<&R::profile>("profile"),
                                                              field<&R::rank>("rank"),
                                                              field<&R::matches>("matches"),
                                                              field<&R::wins>("wins"),
                                                              field<&R::losses>("losses"),
                                                              field<&R::kills>("kills"),
                                                              field<&R::deaths>("deaths"),
                                                              field<&R::assists>("assists"),
                                                          });
  return record;
}

void to_json(nlohmann::ordered_json& j, const SummonerProfileDto& v) {
  j = json::write(v);
}
void to_json(nlohmann::ordered_json& j, const RankQueueDto& v) {
  j = json::write(v);
}
void to_json(nlohmann::ordered_json& j, const RankInfoDto& v) {
  j = json::write(v);
}
void to_json(nlohmann::ordered_json& j, const CareerMatchDto& v) {
  j = json::write(v);
}
void to_json(nlohmann::ordered_json& j, const MatchParticipantDto& v) {
  j = json::write(v);
}
void to_json(nlohmann::ordered_json& j, const MatchTeamDto& v) {
  j = json::write(v);
}
void to_json(nlohmann::ordered_json& j, const MatchDetailDto& v) {
  j = json::write(v);
}
void to_json(nlohmann::ordered_json& j, const CareerSummaryDto& v) {
  j = json::write(v);
}

Result<RankQueueDto> RankQueueDto::deserialize(json::StrictReader& reader) {
  return json::read<RankQueueDto>(reader);
}
Result<RankInfoDto> RankInfoDto::deserialize(std::string_view text) {
  return json::read_text<RankInfoDto>(text);
}
Result<MatchParticipantDto> MatchParticipantDto::deserialize(json::StrictReader& reader) {
  return json::read<MatchParticipantDto>(reader);
}
Result<MatchTeamDto> MatchTeamDto::deserialize(json::StrictReader& reader) {
  return json::read<MatchTeamDto>(reader);
}
Result<MatchDetailDto> MatchDetailDto::deserialize(std::string_view text) {
  return json::read_text<MatchDetailDto>(text);
}

Result<std::string> compact(const nlohmann::ordered_json& value) {
  return json::compact_text_checked(value);
}

}  // namespace vorn::lcu::api
