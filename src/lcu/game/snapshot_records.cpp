/*
 * Defines how the live records become JSON. Each record type has one table that ties its members
 * to key names; to_json passes the value to json::write, which works from that table. A new member
 * reaches the page only once it is listed here.
 */
#include "lcu/game/snapshot_records.h"

#include "json/record.h"

namespace vorn::json {

// The balance entry as its own writer writes it (written only: snapshots are
// never read back).
template <>
struct Codec<modes::aram::shared::balance::AramBuffDto> {
  // Hands the value to the conversion that the balance module supplies, so the entry's keys are
  // defined in one place. The specialization must stand before the player table, whose aram_buff
  // field needs it; C++ requires it to be declared before its first use.
  static OrderedJson write(const modes::aram::shared::balance::AramBuffDto& v) {
    return OrderedJson(v);
  }
};

}  // namespace vorn::json

namespace vorn::lcu::game {

// The unnamed tag just selects the overload. The table is a function-local static: it is built on
// the first call, safely even when threads race, and the returned reference stays valid
// afterwards.
const json::Record<LivePlayerDto>& record_of(json::Tag<LivePlayerDto>) {
  using R = LivePlayerDto;
  static const json::Record<R> record("LivePlayerDto",
                                      {
                                          json::field<&R::summoner_id>("summonerId"),
                                          json::field<&R::puuid>("puuid"),
                                          json::field<&R::display_name>("displayName"),
                                          json::field<&R::champion_id>("championId"),
                                          json::field<&R::cell_id>("cellId"),
                                          json::field<&R::selected_position>("selectedPosition"),
                                          json::field<&R::is_self>("isSelf"),
                                          json::field<&R::rank>("rank"),
                                          json::field<&R::wins>("wins"),
                                          json::field<&R::losses>("losses"),
                                          json::field<&R::kills>("kills"),
                                          json::field<&R::deaths>("deaths"),
                                          json::field<&R::assists>("assists"),
                                          json::field<&R::recent_matches>("recentMatches"),
                                          json::field<&R::aram_buff>("aramBuff"),
                                          json::field<&R::premade_group>("premadeGroup"),
                                      });
  return record;
}

// The ally and enemy lists hold LivePlayerDto values, so their elements are written through the
// player table above.
const json::Record<GameSnapshotDto>& record_of(json::Tag<GameSnapshotDto>) {
  using R = GameSnapshotDto;
  static const json::Record<R> record("GameSnapshotDto", {
                                                             json::field<&R::phase>("phase"),
                                                             json::field<&R::queue_id>("queueId"),
                                                             json::field<&R::is_aram>("isAram"),
                                                             json::field<&R::skipped>("skipped"),
                                                             json::field<&R::ally>("ally"),
                                                             json::field<&R::enemy>("enemy"),
                                                             json::field<&R::error>("error"),
                                                         });
  return record;
}

// This overload is what lets nlohmann::ordered_json(value) accept the record. It takes the ordered
// type, which keeps keys in insertion order; plain nlohmann::json would sort them by name.
void to_json(nlohmann::ordered_json& j, const LivePlayerDto& v) {
  j = json::write(v);
}

void to_json(nlohmann::ordered_json& j, const GameSnapshotDto& v) {
  j = json::write(v);
}

// All values come from the member initialisers in the struct, so a changed default there changes
// this result too.
GameSnapshotDto empty_snapshot() {
  return GameSnapshotDto{};
}

}  // namespace vorn::lcu::game
