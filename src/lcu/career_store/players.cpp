// Players, the current player and the history-sync state.
#include "lcu/career_store/internal.h"

namespace vorn::lcu::career_store {

Result<CachedPlayer> map_player_row(const db::Statement& row) {
  CachedPlayer p;
  auto text = [&](int col, std::string& out) -> Result<void> {
    VORN_TRY(v, row.column_text(col));
    out = std::move(v);
    return {};
  };
  auto integer = [&](int col, std::int64_t& out) -> Result<void> {
    VORN_TRY(v, row.column_i64(col));
    out = v;
    return {};
  };
  std::string rank_json;
  for (auto r :
       {text(0, p.profile.puuid), text(1, p.profile.game_name), text(2, p.profile.tag_line),
        text(3, p.profile.display_name), integer(4, p.profile.summoner_level),
        integer(5, p.profile.profile_icon_id), integer(6, p.profile.xp_since_last_level),
        integer(7, p.profile.xp_until_next_level), text(8, rank_json), integer(9, p.updated_at)}) {
    VORN_TRY_VOID(r);
  }
  // Ranks that no longer read back are shown as unranked; the player stays.
  if (auto rank = api::RankInfoDto::deserialize(rank_json)) p.rank = std::move(*rank);
  return p;
}

namespace {

Result<std::optional<CachedPlayer>> first_player(db::Statement& stmt) {
  VORN_TRY(row, stmt.step());
  if (!row) return std::optional<CachedPlayer>{};
  VORN_TRY(p, map_player_row(stmt));
  return std::optional<CachedPlayer>(std::move(p));
}

}  // namespace

Result<std::optional<CachedPlayer>> CareerStore::find_cached_player(
    const std::optional<std::string>& name) {
  return with_db([&](db::Database& db) -> Result<std::optional<CachedPlayer>> {
    VORN_TRY(stmt,
             name
                 ? db.prepare(
                       fmt::format("SELECT {} FROM players WHERE display_name=?1 COLLATE NOCASE OR "
                                   "game_name=?1 COLLATE NOCASE ORDER BY updated_at DESC LIMIT 1",
                                   kPlayerColumns))
                 : db.prepare(fmt::format(
                       "SELECT {} FROM players WHERE is_current=1 ORDER BY updated_at DESC LIMIT 1",
                       kPlayerColumns)));
    if (name) {
      VORN_TRY_VOID(stmt.bind(1, *name));
    }
    return first_player(stmt);
  });
}

Result<std::optional<CachedPlayer>> CareerStore::get_player(std::string_view puuid) {
  return with_db([&](db::Database& db) -> Result<std::optional<CachedPlayer>> {
    VORN_TRY(stmt,
             db.prepare(fmt::format("SELECT {} FROM players WHERE puuid=?1", kPlayerColumns)));
    VORN_TRY_VOID(stmt.bind(1, puuid));
    return first_player(stmt);
  });
}

Result<void> CareerStore::set_current_player(std::string_view puuid) {
  return with_db([&](db::Database& db) -> Result<void> {
    VORN_TRY(tx, db::Transaction::begin_write(db));
    VORN_TRY_VOID(db.run("UPDATE players SET is_current=0"));
    VORN_TRY_VOID(db.run("UPDATE players SET is_current=1 WHERE puuid=?1", puuid));
    return tx.commit();
  });
}

Result<void> CareerStore::save_career(const api::CareerSummaryDto& summary, bool is_current) {
  VORN_TRY(rank_json, api::compact(nlohmann::ordered_json(summary.rank)));
  return with_db([&](db::Database& db) -> Result<void> {
    page_totals_.forget_player(summary.profile.puuid);
    VORN_TRY(tx, db::Transaction::begin_write(db));
    if (is_current) {
      VORN_TRY_VOID(db.run("UPDATE players SET is_current=0"));
    }
    const std::int64_t now = now_ms();
    const auto& p = summary.profile;
    VORN_TRY_VOID(db.run(
        "INSERT INTO players( "
        "puuid,game_name,tag_line,display_name,summoner_level,profile_icon_id, "
        "xp_since_last_level,xp_until_next_level,rank_json,is_current,updated_at ) "
        "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11) ON CONFLICT(puuid) DO UPDATE SET "
        "game_name=excluded.game_name,tag_line=excluded.tag_line, "
        "display_name=excluded.display_name,summoner_level=excluded.summoner_level, "
        "profile_icon_id=excluded.profile_icon_id, "
        "xp_since_last_level=excluded.xp_since_last_level, "
        "xp_until_next_level=excluded.xp_until_next_level, rank_json=excluded.rank_json, "
        "is_current=MAX(players.is_current,excluded.is_current), updated_at=excluded.updated_at",
        p.puuid, p.game_name, p.tag_line, p.display_name, p.summoner_level, p.profile_icon_id,
        p.xp_since_last_level, p.xp_until_next_level, rank_json, is_current, now));
    VORN_TRY_VOID(
        db.run("INSERT INTO sync_state(puuid,status,fully_synced) VALUES(?1,'idle',0) "
               "ON CONFLICT(puuid) DO NOTHING",
               p.puuid));
    VORN_TRY_VOID(upsert_matches(db, p.puuid, summary.matches));
    return tx.commit();
  });
}

Result<std::optional<SyncState>> CareerStore::read_sync_state_locked(db::Database& db,
                                                                     std::string_view puuid) {
  VORN_TRY(stmt, db.prepare("SELECT status,fully_synced,error FROM sync_state WHERE puuid=?1"));
  VORN_TRY_VOID(stmt.bind(1, puuid));
  VORN_TRY(row, stmt.step());
  if (!row) return std::optional<SyncState>{};
  VORN_TRY(status, stmt.column_text(0));
  VORN_TRY(fully, stmt.column_i64(1));
  VORN_TRY(error, stmt.column_optional_text(2));
  return std::optional<SyncState>(SyncState{std::move(status), fully != 0, std::move(error)});
}

Result<std::optional<SyncState>> CareerStore::read_sync_state(std::string_view puuid) {
  return with_db([&](db::Database& db) { return read_sync_state_locked(db, puuid); });
}

Result<void> CareerStore::write_sync_state(std::string_view puuid, std::string_view status,
                                           bool fully_synced,
                                           const std::optional<std::string>& error) {
  const std::int64_t now = now_ms();
  return with_db([&](db::Database& db) {
    return db.run(
        "INSERT INTO sync_state(puuid,status,fully_synced,last_synced_at,error) "
        "VALUES(?1,?2,?3,?4,?5) ON CONFLICT(puuid) DO UPDATE SET status=excluded.status, "
        "fully_synced=MAX(sync_state.fully_synced, excluded.fully_synced), "
        "last_synced_at=excluded.last_synced_at, error=excluded.error",
        puuid, status, fully_synced, now, error);
  });
}

void CareerStore::remove_syncing(const std::string& puuid) {
  std::lock_guard lock(syncing_mutex_.mutex);
  if (!syncing_mutex_.poisoned) syncing_.erase(puuid);
}

Result<bool> CareerStore::begin_sync(std::string_view puuid) {
  const std::string key(puuid);
  {
    std::lock_guard lock(syncing_mutex_.mutex);
    if (syncing_mutex_.poisoned) return std::unexpected(std::string(kSyncLockPoisoned));
    try {
      if (!syncing_.insert(key).second) return false;
    } catch (...) {
      syncing_mutex_.poisoned = true;
      return std::unexpected(std::string(kSyncLockPoisoned));
    }
  }
  if (auto w = write_sync_state(puuid, "syncing", false, std::nullopt); !w) {
    remove_syncing(key);
    return std::unexpected(w.error());
  }
  return true;
}

Result<void> CareerStore::finish_sync(std::string_view puuid, bool fully_synced,
                                      const std::optional<std::string>& error) {
  remove_syncing(std::string(puuid));
  return write_sync_state(puuid, error ? "error" : "complete", fully_synced, error);
}

Result<SyncProgress> CareerStore::sync_progress(std::string_view puuid) {
  return with_db([&](db::Database& db) -> Result<SyncProgress> {
    // One read transaction: the three agree while another process writes.
    VORN_TRY(read, db::Transaction::begin_read(db));
    VORN_TRY(fully, db.query_i64("SELECT fully_synced FROM sync_state WHERE puuid=?1", puuid));
    VORN_TRY(count, db.query_i64("SELECT COUNT(*) FROM player_matches WHERE puuid=?1", puuid));
    VORN_TRY(offset, db.query_i64("SELECT resume_offset FROM sync_state WHERE puuid=?1", puuid));
    VORN_TRY_VOID(read.commit());
    return SyncProgress{fully.value_or(0) != 0, count.value_or(0), offset.value_or(0)};
  });
}

Result<void> CareerStore::set_resume_offset(std::string_view puuid, std::int64_t offset) {
  return with_db([&](db::Database& db) {
    return db.run("UPDATE sync_state SET resume_offset=?2 WHERE puuid=?1", puuid, offset);
  });
}

Result<std::optional<std::int64_t>> CareerStore::stored_creation_at(std::string_view puuid,
                                                                    std::int64_t position) {
  if (position < 0) return std::optional<std::int64_t>{};
  return with_db([&](db::Database& db) {
    return db.query_i64(
        "SELECT game_creation FROM player_matches WHERE puuid=?1 "
        "ORDER BY game_creation DESC LIMIT 1 OFFSET ?2",
        puuid, position);
  });
}

// ---- SyncLease ----

struct SyncLease::State {
  std::shared_ptr<CareerStore> store;
  std::string puuid;
  bool finished = false;
  ~State() {
    if (finished) return;
    try {
      (void)store->finish_sync(puuid, false, std::string(kSyncStopped));
    } catch (...) {
      store->remove_syncing(puuid);
    }
  }
};

const std::string& SyncLease::puuid() const {
  return state_->puuid;
}

Result<void> SyncLease::finish(bool fully_synced, const std::optional<std::string>& error) {
  if (state_->finished) return {};
  state_->finished = true;
  return state_->store->finish_sync(state_->puuid, fully_synced, error);
}

void SyncLease::cancel() {
  if (state_->finished) return;
  state_->finished = true;
  state_->store->remove_syncing(state_->puuid);
}

Result<std::optional<SyncLease>> CareerStore::begin_sync_lease(std::string_view puuid) {
  VORN_TRY(began, begin_sync(puuid));
  if (!began) return std::optional<SyncLease>{};
  auto state = std::make_shared<SyncLease::State>();
  state->store = shared_from_this();
  state->puuid = std::string(puuid);
  return std::optional<SyncLease>(SyncLease(std::move(state)));
}

}  // namespace vorn::lcu::career_store
