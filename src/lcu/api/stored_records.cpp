// Strict readers of the records the program stored itself as JSON texts.
#include <array>

#include "json/strict_reader.h"
#include "lcu/api/records.h"

namespace vorn::lcu::api {
namespace {

using json::Field;
using json::StrictReader;

template <class T>
std::expected<void, std::string> assign(std::expected<T, std::string> value, T& field) {
  if (!value) return std::unexpected(value.error());
  field = std::move(*value);
  return {};
}

}  // namespace

std::expected<RankQueueDto, std::string> RankQueueDto::deserialize(StrictReader& r) {
  static constexpr std::array<Field, 5> kFields{
      {{"tier", true}, {"division", true}, {"lp", true}, {"wins", true}, {"losses", true}}};
  RankQueueDto v;
  auto seen = r.read_record("struct RankQueueDto", kFields,
                            [&](std::size_t i) -> std::expected<void, std::string> {
                              switch (i) {
                                case 0:
                                  return assign(r.read_string(), v.tier);
                                case 1:
                                  return assign(r.read_string(), v.division);
                                case 2:
                                  return assign(r.read_i64(), v.lp);
                                case 3:
                                  return assign(r.read_i64(), v.wins);
                                default:
                                  return assign(r.read_i64(), v.losses);
                              }
                            });
  if (!seen) return std::unexpected(seen.error());
  return v;
}

std::expected<RankInfoDto, std::string> RankInfoDto::deserialize(std::string_view text) {
  return json::read_whole<RankInfoDto>(
      text, [](StrictReader& r) -> std::expected<RankInfoDto, std::string> {
        static constexpr std::array<Field, 2> kFields{{{"solo", true}, {"flex", true}}};
        RankInfoDto v;
        auto seen = r.read_record(
            "struct RankInfoDto", kFields, [&](std::size_t i) -> std::expected<void, std::string> {
              return assign(RankQueueDto::deserialize(r), i == 0 ? v.solo : v.flex);
            });
        if (!seen) return std::unexpected(seen.error());
        return v;
      });
}

std::expected<MatchTeamDto, std::string> MatchTeamDto::deserialize(StrictReader& r) {
  static constexpr std::array<Field, 5> kFields{{{"teamId", true},
                                                 {"towerKills", false},
                                                 {"dragonKills", false},
                                                 {"baronKills", false},
                                                 {"inhibitorKills", false}}};
  MatchTeamDto v;
  auto seen = r.read_record("struct MatchTeamDto", kFields,
                            [&](std::size_t i) -> std::expected<void, std::string> {
                              switch (i) {
                                case 0:
                                  return assign(r.read_i64(), v.team_id);
                                case 1:
                                  return assign(r.read_nullable_i64(), v.tower_kills);
                                case 2:
                                  return assign(r.read_nullable_i64(), v.dragon_kills);
                                case 3:
                                  return assign(r.read_nullable_i64(), v.baron_kills);
                                default:
                                  return assign(r.read_nullable_i64(), v.inhibitor_kills);
                              }
                            });
  if (!seen) return std::unexpected(seen.error());
  return v;
}

std::expected<MatchParticipantDto, std::string> MatchParticipantDto::deserialize(StrictReader& r) {
  // Absent optional keys keep the defaults of the record: an empty augment
  // list, 0 for the three sums and 0.0 for the score.
  static constexpr std::array<Field, 18> kFields{{{"puuid", true},
                                                  {"riotId", true},
                                                  {"championId", true},
                                                  {"teamId", true},
                                                  {"kills", true},
                                                  {"deaths", true},
                                                  {"assists", true},
                                                  {"cs", true},
                                                  {"win", true},
                                                  {"itemIds", true},
                                                  {"augmentIds", false},
                                                  {"spell1Id", true},
                                                  {"spell2Id", true},
                                                  {"champLevel", true},
                                                  {"goldEarned", false},
                                                  {"damageToChampions", false},
                                                  {"visionScore", false},
                                                  {"performanceScore", false}}};
  MatchParticipantDto v;
  auto seen = r.read_record("struct MatchParticipantDto", kFields,
                            [&](std::size_t i) -> std::expected<void, std::string> {
                              switch (i) {
                                case 0:
                                  return assign(r.read_string(), v.puuid);
                                case 1:
                                  return assign(r.read_string(), v.riot_id);
                                case 2:
                                  return assign(r.read_i64(), v.champion_id);
                                case 3:
                                  return assign(r.read_i64(), v.team_id);
                                case 4:
                                  return assign(r.read_i64(), v.kills);
                                case 5:
                                  return assign(r.read_i64(), v.deaths);
                                case 6:
                                  return assign(r.read_i64(), v.assists);
                                case 7:
                                  return assign(r.read_i64(), v.cs);
                                case 8:
                                  return assign(r.read_bool(), v.win);
                                case 9:
                                  return assign(r.read_i64_list(), v.item_ids);
                                case 10:
                                  return assign(r.read_i64_list(), v.augment_ids);
                                case 11:
                                  return assign(r.read_i64(), v.spell1_id);
                                case 12:
                                  return assign(r.read_i64(), v.spell2_id);
                                case 13:
                                  return assign(r.read_i64(), v.champ_level);
                                case 14:
                                  return assign(r.read_i64(), v.gold_earned);
                                case 15:
                                  return assign(r.read_i64(), v.damage_to_champions);
                                case 16:
                                  return assign(r.read_i64(), v.vision_score);
                                default:
                                  return assign(r.read_f64(), v.performance_score);
                              }
                            });
  if (!seen) return std::unexpected(seen.error());
  return v;
}

std::expected<MatchDetailDto, std::string> MatchDetailDto::deserialize(std::string_view text) {
  return json::read_whole<MatchDetailDto>(
      text, [](StrictReader& r) -> std::expected<MatchDetailDto, std::string> {
        static constexpr std::array<Field, 8> kFields{{{"gameId", true},
                                                       {"queueId", true},
                                                       {"queueKey", true},
                                                       {"gameCreation", true},
                                                       {"gameDuration", true},
                                                       {"participants", true},
                                                       {"teams", false},
                                                       {"hasAugmentData", false}}};
        MatchDetailDto v;
        auto seen = r.read_record(
            "struct MatchDetailDto", kFields,
            [&](std::size_t i) -> std::expected<void, std::string> {
              switch (i) {
                case 0:
                  return assign(r.read_u64(), v.game_id);
                case 1:
                  return assign(r.read_i64(), v.queue_id);
                case 2:
                  return assign(r.read_string(), v.queue_key);
                case 3:
                  return assign(r.read_i64(), v.game_creation);
                case 4:
                  return assign(r.read_i64(), v.game_duration);
                case 5:
                  return assign(r.read_list_of<MatchParticipantDto>([](StrictReader& e) {
                    return MatchParticipantDto::deserialize(e);
                  }),
                                v.participants);
                case 6:
                  return assign(r.read_list_of<MatchTeamDto>(
                                    [](StrictReader& e) { return MatchTeamDto::deserialize(e); }),
                                v.teams);
                default:
                  return assign(r.read_bool(), v.has_augment_data);
              }
            });
        if (!seen) return std::unexpected(seen.error());
        return v;
      });
}

}  // namespace vorn::lcu::api
