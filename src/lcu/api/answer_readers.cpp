/*
 * Converts the League client's JSON answers into career records by looking up each member and
 * checking its type before use. parse_history_games hands its elements to parse_history_game,
 * where an unreadable game costs only itself, while parse_match_detail gives up on the whole
 * answer when a key part is absent. Both build their match data the same way: plain fields first,
 * then item and augment ids, then the performance score, which needs the queue, duration and
 * result already read. The functions share no state and only borrow pointers into the answer they
 * are given.
 */
#include "lcu/api/answer_readers.h"

#include "json/lenient.h"
#include "lcu/api/id_readers.h"
#include "lcu/api/score.h"
#include "util/saturating.h"

namespace vorn::lcu::api {

using json::as_bool;
using json::as_i64;
using json::as_text;
using json::as_u64;
using json::i64_or_0;
using json::member;
using json::text_or_empty;
using util::saturating_add;

namespace {

// The summoner's display name: "gameName#tagLine" when gameName is a non-empty
// text and tagLine a text; else a non-empty displayName; else none.
std::optional<std::string> summoner_display_name(const nlohmann::json& v) {
  auto game_name = as_text(member(v, "gameName"));
  auto tag_line = as_text(member(v, "tagLine"));
  // An empty tagLine is still a text, so "Ann" with an empty tag gives "Ann#".
  if (game_name && !game_name->empty() && tag_line) return *game_name + "#" + *tag_line;
  auto display = as_text(member(v, "displayName"));
  if (display && !display->empty()) return display;
  return std::nullopt;
}

}  // namespace

// The returned views point at string literals and stay valid for the whole program. An id without
// a case, 0 included, gives "other".
std::string_view queue_key(std::int64_t queue_id) {
  switch (queue_id) {
    case 420:
      return "solo";
    case 440:
      return "flex";
    case 450:
    case 2400:
      return "aram";
    case 400:
    case 430:
    case 480:
    case 490:
      return "normal";
    case 1700:
      return "arena";
    default:
      return "other";
  }
}

Result<SummonerProfileDto> parse_summoner_profile(const nlohmann::json& answer) {
  auto puuid = as_text(member(answer, "puuid"));
  if (!puuid) return std::unexpected(std::string("puuid missing"));
  SummonerProfileDto p;
  p.puuid = *puuid;
  p.game_name = text_or_empty(answer, "gameName");
  p.tag_line = text_or_empty(answer, "tagLine");
  if (auto name = summoner_display_name(answer)) {
    p.display_name = *name;
  } else if (!p.game_name.empty()) {
    // Reached when gameName is usable but tagLine is not a text and there is no non-empty
    // displayName; the result then ends in a bare "#", such as "Ann#".
    p.display_name = p.game_name + "#" + p.tag_line;
  } else if (auto display = as_text(member(answer, "displayName"))) {
    // A non-empty displayName was already taken by summoner_display_name, so the one seen here is
    // empty and the name stays empty. "Unknown" is left for answers with no text displayName at
    // all.
    p.display_name = *display;
  } else {
    p.display_name = "Unknown";
  }
  p.summoner_level = i64_or_0(answer, "summonerLevel");
  p.profile_icon_id = i64_or_0(answer, "profileIconId");
  p.xp_since_last_level = i64_or_0(answer, "xpSinceLastLevel");
  p.xp_until_next_level = i64_or_0(answer, "xpUntilNextLevel");
  return p;
}

RankQueueDto parse_rank_queue(const nlohmann::json* queue) {
  RankQueueDto q;
  // A queue that is absent or no object yields the default record, so callers can pass the result
  // of member() without a check.
  if (!queue || !queue->is_object()) return q;
  q.tier = text_or_empty(*queue, "tier");
  q.division = text_or_empty(*queue, "division");
  // "NA" is turned into an empty division, so it looks the same as an answer that names no
  // division.
  if (q.division == "NA") q.division.clear();
  q.lp = i64_or_0(*queue, "leaguePoints");
  q.wins = i64_or_0(*queue, "wins");
  q.losses = i64_or_0(*queue, "losses");
  return q;
}

RankInfoDto parse_ranked_stats(const nlohmann::json& answer) {
  const nlohmann::json* map = member(answer, "queueMap");
  // Without a queueMap both queues keep their defaults; a ranked answer is never treated as an
  // error here.
  if (!map) return {};
  return RankInfoDto{parse_rank_queue(member(*map, "RANKED_SOLO_5x5")),
                     parse_rank_queue(member(*map, "RANKED_FLEX_SR"))};
}

std::optional<CareerMatchDto> parse_history_game(const nlohmann::json& game) {
  const nlohmann::json* participants = member(game, "participants");
  // front() below needs a non-empty array, so an empty participant list has to end the read here.
  if (!participants || !participants->is_array() || participants->empty()) return std::nullopt;
  const nlohmann::json& p = participants->front();
  const nlohmann::json* stats = member(p, "stats");
  if (!stats) return std::nullopt;
  const nlohmann::json& s = *stats;

  auto queue_id = as_i64(member(game, "queueId"));
  auto duration = as_i64(member(game, "gameDuration"));
  auto win = as_bool(member(s, "win"));
  auto game_id = as_u64(member(game, "gameId"));
  auto creation = as_i64(member(game, "gameCreation"));
  auto champion = as_i64(member(p, "championId"));
  auto kills = as_i64(member(s, "kills"));
  auto deaths = as_i64(member(s, "deaths"));
  auto assists = as_i64(member(s, "assists"));
  // All nine members are required together, before any field is copied, so a record is either
  // complete in these or not made. A zero is a valid value: 0 kills passes, a missing "kills"
  // drops the game.
  if (!queue_id || !duration || !win || !game_id || !creation || !champion || !kills || !deaths ||
      !assists)
    return std::nullopt;

  CareerMatchDto m;
  m.game_id = *game_id;
  m.queue_id = *queue_id;
  m.queue_key = std::string(queue_key(*queue_id));
  m.game_creation = *creation;
  m.game_duration = *duration;
  m.win = *win;
  // Unlike "win", this flag is optional: a game without it counts as played to the end.
  m.remake = as_bool(member(s, "gameEndedInEarlySurrender")).value_or(false);
  m.champion_id = *champion;
  m.kills = *kills;
  m.deaths = *deaths;
  m.assists = *assists;
  // Lane and neutral minions count together, so 180 and 24 give 204. The saturating sum keeps
  // absurd counts in an answer from overflowing a signed integer, which would be undefined
  // behaviour.
  m.cs = saturating_add(i64_or_0(s, "totalMinionsKilled"), i64_or_0(s, "neutralMinionsKilled"));
  m.spell1_id = i64_or_0(p, "spell1Id");
  m.spell2_id = i64_or_0(p, "spell2Id");
  m.item_ids = collect_item_ids(s);
  m.augment_ids = collect_augment_ids(p);
  m.performance_score = performance_score(m.queue_id, m.game_duration, m.win, m.remake, s);
  return m;
}

std::vector<CareerMatchDto> parse_history_games(const nlohmann::json& games) {
  std::vector<CareerMatchDto> out;
  if (!games.is_array()) return out;
  for (const auto& game : games)
    if (auto m = parse_history_game(game)) out.push_back(std::move(*m));
  return out;
}

// Reads one game with all its participants. Names and puuids sit in a separate identities array
// and are joined to the participants by participantId; a failed join leaves the player anonymous
// and does not fail the read.
Result<MatchDetailDto> parse_match_detail(const nlohmann::json& game) {
  auto queue_id = as_i64(member(game, "queueId"));
  if (!queue_id) return std::unexpected(std::string("queueId missing"));
  const nlohmann::json* participants = member(game, "participants");
  if (!participants || !participants->is_array())
    return std::unexpected(std::string("participants missing"));
  const nlohmann::json* identities = member(game, "participantIdentities");
  const std::int64_t duration = i64_or_0(game, "gameDuration");

  MatchDetailDto d;
  for (const auto& p : *participants) {
    MatchParticipantDto out;
    out.riot_id = "Unknown";
    // A participant without an id is read as 0 and can then match only an identity whose id is 0.
    const std::int64_t participant_id = i64_or_0(p, "participantId");
    const nlohmann::json* identity = nullptr;
    if (identities && identities->is_array()) {
      for (const auto& candidate : *identities) {
        auto id = as_i64(member(candidate, "participantId"));
        // Identities without a usable id are skipped, and the first match wins if an id occurs
        // twice. The pointer refers into `game`, which outlives the loop.
        if (id && *id == participant_id) {
          identity = &candidate;
          break;
        }
      }
    }
    // "Unknown" remains when there is no identity, no player object, or neither a non-empty
    // gameName nor a text summonerName. The puuid is read on its own, so it can be present even
    // then.
    if (const nlohmann::json* player = identity ? member(*identity, "player") : nullptr) {
      auto game_name = as_text(member(*player, "gameName"));
      if (game_name && !game_name->empty()) {
        out.riot_id = *game_name + "#" + text_or_empty(*player, "tagLine");
      } else if (auto summoner = as_text(member(*player, "summonerName"))) {
        out.riot_id = *summoner;
      }
      out.puuid = text_or_empty(*player, "puuid");
    }
    const nlohmann::json* stats = member(p, "stats");
    // One participant without stats rejects the whole detail, and the participants already
    // collected are discarded.
    if (!stats) return std::unexpected(std::string("participant stats missing"));
    const nlohmann::json& s = *stats;
    out.champion_id = i64_or_0(p, "championId");
    out.team_id = i64_or_0(p, "teamId");
    out.spell1_id = i64_or_0(p, "spell1Id");
    out.spell2_id = i64_or_0(p, "spell2Id");
    out.kills = i64_or_0(s, "kills");
    out.deaths = i64_or_0(s, "deaths");
    out.assists = i64_or_0(s, "assists");
    out.champ_level = i64_or_0(s, "champLevel");
    out.gold_earned = i64_or_0(s, "goldEarned");
    out.damage_to_champions = i64_or_0(s, "totalDamageDealtToChampions");
    out.vision_score = i64_or_0(s, "visionScore");
    out.cs = saturating_add(i64_or_0(s, "totalMinionsKilled"), i64_or_0(s, "neutralMinionsKilled"));
    out.win = as_bool(member(s, "win")).value_or(false);
    out.item_ids = collect_item_ids(s);
    out.augment_ids = collect_augment_ids(p);
    out.performance_score = performance_score(*queue_id, duration, out.win, false, s);
    d.participants.push_back(std::move(out));
  }
  if (const nlohmann::json* teams = member(game, "teams"); teams && teams->is_array())
    d.teams = parse_match_teams(*teams);
  // Tested only after the participants, so an answer lacking both stats and gameId reports the
  // stats. Moving this check up would change which error callers see.
  auto game_id = as_u64(member(game, "gameId"));
  if (!game_id) return std::unexpected(std::string("gameId missing"));
  d.game_id = *game_id;
  d.queue_id = *queue_id;
  d.queue_key = std::string(queue_key(*queue_id));
  d.game_creation = i64_or_0(game, "gameCreation");
  d.game_duration = duration;
  // Set for each detail read here, even when no participant has an augment id.
  d.has_augment_data = true;
  return d;
}

}  // namespace vorn::lcu::api
