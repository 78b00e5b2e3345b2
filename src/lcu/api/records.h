#pragma once
// The career records read from the League client's answers, kept in the career
// database and sent to the page. Each is written as a JSON object with every
// key, in field order. The two records stored as JSON texts (ranks and match
// details) read back strictly with `deserialize`.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace vorn::json {
class StrictReader;
template <class R>
class Record;
template <class R>
struct Tag;
}  // namespace vorn::json

namespace vorn::lcu::api {

struct SummonerProfileDto {
  std::string puuid;
  std::string game_name;
  std::string tag_line;
  std::string display_name;
  std::int64_t summoner_level = 0;
  std::int64_t profile_icon_id = 0;
  std::int64_t xp_since_last_level = 0;
  std::int64_t xp_until_next_level = 0;
  bool operator==(const SummonerProfileDto&) const = default;
};

struct RankQueueDto {
  std::string tier;
  std::string division;
  std::int64_t lp = 0;
  std::int64_t wins = 0;
  std::int64_t losses = 0;
  bool operator==(const RankQueueDto&) const = default;
  // One record inside an enclosing text; the reader stands just behind it afterwards.
  static Result<RankQueueDto> deserialize(json::StrictReader& reader);
};

struct RankInfoDto {
  RankQueueDto solo;
  RankQueueDto flex;
  bool operator==(const RankInfoDto&) const = default;
  // A whole text, e.g. players.rank_json.
  static Result<RankInfoDto> deserialize(std::string_view text);
};

struct CareerMatchDto {
  std::uint64_t game_id = 0;
  std::int64_t queue_id = 0;
  std::string queue_key;
  std::int64_t game_creation = 0;
  std::int64_t game_duration = 0;
  bool win = false;
  bool remake = false;
  std::int64_t champion_id = 0;
  std::int64_t kills = 0;
  std::int64_t deaths = 0;
  std::int64_t assists = 0;
  std::int64_t cs = 0;
  std::int64_t spell1_id = 0;
  std::int64_t spell2_id = 0;
  std::vector<std::int64_t> item_ids;
  std::vector<std::int64_t> augment_ids;
  double performance_score = 0;
  std::optional<std::string> award;  // "mvp", "svp" or none
  bool operator==(const CareerMatchDto&) const = default;
};

struct MatchParticipantDto {
  std::string puuid;
  std::string riot_id;
  std::int64_t champion_id = 0;
  std::int64_t team_id = 0;
  std::int64_t kills = 0;
  std::int64_t deaths = 0;
  std::int64_t assists = 0;
  std::int64_t cs = 0;
  bool win = false;
  std::vector<std::int64_t> item_ids;
  std::vector<std::int64_t> augment_ids;
  std::int64_t spell1_id = 0;
  std::int64_t spell2_id = 0;
  std::int64_t champ_level = 0;
  std::int64_t gold_earned = 0;
  std::int64_t damage_to_champions = 0;
  std::int64_t vision_score = 0;
  double performance_score = 0;
  bool operator==(const MatchParticipantDto&) const = default;
  static Result<MatchParticipantDto> deserialize(json::StrictReader& reader);
};

struct MatchTeamDto {
  std::int64_t team_id = 0;
  std::optional<std::int64_t> tower_kills;
  std::optional<std::int64_t> dragon_kills;
  std::optional<std::int64_t> baron_kills;
  std::optional<std::int64_t> inhibitor_kills;
  bool operator==(const MatchTeamDto&) const = default;
  static Result<MatchTeamDto> deserialize(json::StrictReader& reader);
};

struct MatchDetailDto {
  std::uint64_t game_id = 0;
  std::int64_t queue_id = 0;
  std::string queue_key;
  std::int64_t game_creation = 0;
  std::int64_t game_duration = 0;
  std::vector<MatchParticipantDto> participants;
  std::vector<MatchTeamDto> teams;
  bool has_augment_data = false;
  bool operator==(const MatchDetailDto&) const = default;
  // A whole text, e.g. match_details.detail_json.
  static Result<MatchDetailDto> deserialize(std::string_view text);
};

// A player's profile, ranks, one list of matches and the totals over that list.
struct CareerSummaryDto {
  SummonerProfileDto profile;
  RankInfoDto rank;
  std::vector<CareerMatchDto> matches;
  std::int64_t wins = 0;
  std::int64_t losses = 0;
  std::int64_t kills = 0;
  std::int64_t deaths = 0;
  std::int64_t assists = 0;
};

// The tables of the records that other records' tables hold (json/record.h).
const json::Record<RankInfoDto>& record_of(json::Tag<RankInfoDto>);
const json::Record<CareerMatchDto>& record_of(json::Tag<CareerMatchDto>);

void to_json(nlohmann::ordered_json& j, const SummonerProfileDto& v);
void to_json(nlohmann::ordered_json& j, const RankQueueDto& v);
void to_json(nlohmann::ordered_json& j, const RankInfoDto& v);
void to_json(nlohmann::ordered_json& j, const CareerMatchDto& v);
void to_json(nlohmann::ordered_json& j, const MatchParticipantDto& v);
void to_json(nlohmann::ordered_json& j, const MatchTeamDto& v);
void to_json(nlohmann::ordered_json& j, const MatchDetailDto& v);
void to_json(nlohmann::ordered_json& j, const CareerSummaryDto& v);

// Compact JSON text of a record; a text field that is not valid UTF-8 gives
// the writer's message instead of an exception.
Result<std::string> compact(const nlohmann::ordered_json& value);

}  // namespace vorn::lcu::api
