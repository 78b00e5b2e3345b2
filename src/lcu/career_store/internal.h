#pragma once
// Shared pieces of the career store's source files; not for other modules.
#include <fmt/format.h>

#include <limits>

#include "lcu/career_store.h"

namespace vorn::lcu::career_store {

inline constexpr const char* kDbLockPoisoned = "career database lock poisoned";
inline constexpr const char* kSyncLockPoisoned = "career sync lock poisoned";
inline constexpr const char* kAwardLockPoisoned = "award hydration lock poisoned";
// The failure of the operation that found the file damaged, when a fresh
// file took its place at once; followed by SQLite's text.
inline constexpr const char* kDamagedReplaced =
    "the career database was damaged; it is kept aside and a new, empty one is in use, which "
    "the next sync fills again";

template <class F>
auto CareerStore::with_db(F&& fn, OnDamaged on_damaged)
    -> decltype(fn(std::declval<db::Database&>())) {
  using R = decltype(fn(std::declval<db::Database&>()));
  std::unique_lock lock(conn_.mutex);
  if (conn_.poisoned) return R(std::unexpect, kDbLockPoisoned);
  if (!db_.handle()) return R(std::unexpect, kDbClosed);
  try {
    if (damaged_) {
      if (on_damaged == OnDamaged::Fail) return R(std::unexpect, *damaged_);
      // Replaced, or found whole after all: either way the file may be used.
      (void)replace_damaged_locked(damage_cause_);
      if (damaged_) return R(std::unexpect, *damaged_);
    }
    R result = fn(db_);
    auto damage = db_.take_damage();
    if (!damage) return result;
    const bool replaced = replace_damaged_locked(*damage);
    if (replaced && on_damaged == OnDamaged::Replace) return fn(db_);
    if (result) return result;
    return R(std::unexpect, replaced ? fmt::format("{}: {}", kDamagedReplaced, *damage)
                                     : damaged_.value_or(*damage));
  } catch (const std::exception& e) {
    conn_.poisoned = true;
    return R(std::unexpect, e.what());
  } catch (...) {
    conn_.poisoned = true;
    return R(std::unexpect, "unexpected failure in the career database");
  }
}

// Creates the tables that are missing, back-fills the queue keys and adds the
// later columns, each step in a transaction of its own.
Result<void> update_schema(db::Database& db);

// SQLite keeps signed 64-bit integers; a larger game id cannot be stored.
inline Result<std::int64_t> storable_game_id(std::uint64_t game_id) {
  if (game_id > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::unexpected(fmt::format("game id {} is out of range", game_id));
  return static_cast<std::int64_t>(game_id);
}

// The columns of a player row, in the order map_player_row reads them.
inline constexpr const char* kPlayerColumns =
    "puuid,game_name,tag_line,display_name,summoner_level,profile_icon_id, "
    "xp_since_last_level,xp_until_next_level,rank_json,updated_at";

Result<CachedPlayer> map_player_row(const db::Statement& row);
Result<api::CareerMatchDto> map_match_row(const db::Statement& row);
// Upserts the matches inside the caller's transaction, one prepared statement.
Result<void> upsert_matches(db::Database& db, std::string_view puuid,
                            const std::vector<api::CareerMatchDto>& matches);

// Steps `stmt` to the end, mapping every row; the first failure drops the rows.
template <class T, class Map>
Result<std::vector<T>> read_rows(db::Statement& stmt, Map map) {
  std::vector<T> out;
  for (;;) {
    VORN_TRY(more, stmt.step());
    if (!more) return out;
    VORN_TRY(v, map(stmt));
    out.push_back(std::move(v));
  }
}

}  // namespace vorn::lcu::career_store
