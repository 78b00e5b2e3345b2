// The career page, the cache status and clearing the career data.
#include <system_error>

#include "lcu/career_store/internal.h"

namespace vorn::lcu::career_store {
namespace {

// The page filter: the player, then the queue key (bound as ?2) and the result
// (?3). Each part has one fixed text per case rather than one text with ORs
// for all cases: a part that only compares parameters is worked out once per
// statement, and "queue_key=?2" can use the queue index, so the database does
// not evaluate the unused cases on every row. Both texts select exactly the
// rows of "(?2='' OR queue_key=?2) AND (?3='' OR (?3='win' AND win=1 AND
// remake=0) OR (?3='loss' AND win=0 AND remake=0) OR (?3='remake' AND remake=1))".
std::string filter_clause(bool by_queue, std::string_view result) {
  const char* queue_part = by_queue ? "queue_key=?2" : "?2=''";
  const char* result_part = result == "win"      ? "?3='win' AND win=1 AND remake=0"
                            : result == "loss"   ? "?3='loss' AND win=0 AND remake=0"
                            : result == "remake" ? "?3='remake' AND remake=1"
                                                 : "?3=''";
  return fmt::format("puuid=?1 AND {} AND {}", queue_part, result_part);
}

std::uint32_t page_size_of(std::uint32_t size) {
  return size == 5 || size == 10 || size == 20 || size == 50 ? size : 5;
}

// The count and the totals in one pass, read in index order: one row per
// (queue key, remake, win), added up here. The same numbers as COUNT(*) and
// SUM(CASE WHEN win=1 AND remake=0 THEN 1 ELSE 0 END), ... over the filtered
// rows, at a fraction of the cost per row.
Result<PageTotals> read_totals(db::Database& db, const std::string& filter, std::string_view puuid,
                               std::string_view queue_filter, std::string_view result_filter) {
  PageTotals t;
  VORN_TRY(
      stmt,
      db.prepare(fmt::format(
          "SELECT remake, win, COUNT(*), COALESCE(SUM(kills),0), COALESCE(SUM(deaths),0), "
          "COALESCE(SUM(assists),0) FROM player_matches WHERE {} GROUP BY queue_key, remake, win",
          filter)));
  VORN_TRY_VOID(stmt.bind_all(puuid, queue_filter, result_filter));
  auto add = [](std::int64_t& sum, std::int64_t v) -> Result<void> {
    if (__builtin_add_overflow(sum, v, &sum))
      return std::unexpected(std::string("integer overflow"));
    return {};
  };
  for (;;) {
    VORN_TRY(row, stmt.step());
    if (!row) return t;
    std::int64_t v[6];
    for (int i = 0; i < 6; ++i) {
      VORN_TRY(c, stmt.column_i64(i));
      v[i] = c;
    }
    const bool remake = v[0] != 0;
    Result<void> r = add(t.total, v[2]);
    if (r && !remake && v[1] == 1) r = add(t.wins, v[2]);
    if (r && v[0] == 0 && v[1] == 0) r = add(t.losses, v[2]);
    if (r && v[0] == 0) r = add(t.kills, v[3]);
    if (r && v[0] == 0) r = add(t.deaths, v[4]);
    if (r && v[0] == 0) r = add(t.assists, v[5]);
    VORN_TRY_VOID(r);
  }
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const CareerPageDto& v) {
  j = nlohmann::ordered_json{{"profile", v.profile},
                             {"rank", v.rank},
                             {"matches", v.matches},
                             {"wins", v.wins},
                             {"losses", v.losses},
                             {"kills", v.kills},
                             {"deaths", v.deaths},
                             {"assists", v.assists},
                             {"total", v.total},
                             {"page", v.page},
                             {"pageSize", v.page_size},
                             {"cachedAt", v.cached_at},
                             {"syncStatus", v.sync_status},
                             {"fullySynced", v.fully_synced},
                             {"syncError", v.sync_error ? nlohmann::ordered_json(*v.sync_error)
                                                        : nlohmann::ordered_json()}};
}

void to_json(nlohmann::ordered_json& j, const CareerCacheStatusDto& v) {
  j = nlohmann::ordered_json{
      {"bytes", v.bytes},
      {"players", v.players},
      {"matches", v.matches},
      {"lastSyncedAt",
       v.last_synced_at ? nlohmann::ordered_json(*v.last_synced_at) : nlohmann::ordered_json()}};
}

Result<CareerPageDto> CareerStore::query_career_page(std::string_view puuid, std::uint32_t page,
                                                     std::uint32_t page_size,
                                                     std::string_view queue,
                                                     std::string_view result) {
  const std::uint32_t size = page_size_of(page_size);
  const std::uint32_t page_number = page == 0 ? 1 : page;
  // In 64 bits: (2^32 - 2) × 50 does not fit 32.
  const std::int64_t offset = (static_cast<std::int64_t>(page_number) - 1) * size;
  const std::string_view queue_filter = queue == "all" ? std::string_view() : queue;
  const std::string_view result_filter =
      result == "win" || result == "loss" || result == "remake" ? result : std::string_view();

  return with_db([&](db::Database& db) -> Result<CareerPageDto> {
    // One read transaction: the counts and the rows of the page agree while
    // another process writes.
    VORN_TRY(read, db::Transaction::begin_read(db));
    CareerPageDto page_dto;
    {
      VORN_TRY(stmt,
               db.prepare(fmt::format("SELECT {} FROM players WHERE puuid=?1", kPlayerColumns)));
      VORN_TRY_VOID(stmt.bind(1, puuid));
      VORN_TRY(row, stmt.step());
      if (!row) return std::unexpected(std::string("cached player not found"));
      VORN_TRY(player, map_player_row(stmt));
      page_dto.profile = std::move(player.profile);
      page_dto.rank = std::move(player.rank);
      page_dto.cached_at = player.updated_at;
    }
    const std::string filter = filter_clause(!queue_filter.empty(), result_filter);
    // The totals are kept between pages (PageTotalsCache); a commit by any
    // other connection to the file moves its data version and drops them.
    VORN_TRY(version, db.query_i64("PRAGMA data_version"));
    page_totals_.track_version(version.value_or(0));
    auto totals = page_totals_.find(puuid, queue_filter, result_filter);
    if (!totals) {
      VORN_TRY(counted, read_totals(db, filter, puuid, queue_filter, result_filter));
      page_totals_.put(puuid, queue_filter, result_filter, counted);
      totals = counted;
    }
    page_dto.wins = totals->wins;
    page_dto.losses = totals->losses;
    page_dto.kills = totals->kills;
    page_dto.deaths = totals->deaths;
    page_dto.assists = totals->assists;
    page_dto.total = totals->total;
    {
      VORN_TRY(stmt,
               db.prepare(fmt::format(
                   "SELECT game_id,queue_id,queue_key,game_creation,game_duration,win,remake, "
                   "champion_id,kills,deaths,assists,cs,spell1_id,spell2_id,item_ids_json, "
                   "augment_ids_json,performance_score,award FROM player_matches WHERE {} "
                   "ORDER BY game_creation DESC LIMIT ?4 OFFSET ?5",
                   filter)));
      VORN_TRY_VOID(stmt.bind_all(puuid, queue_filter, result_filter,
                                  static_cast<std::int64_t>(size), offset));
      VORN_TRY(rows, read_rows<api::CareerMatchDto>(stmt, map_match_row));
      page_dto.matches = std::move(rows);
    }
    VORN_TRY(sync, read_sync_state_locked(db, puuid));
    SyncState state = sync.value_or(SyncState{});
    page_dto.sync_status = std::move(state.status);
    page_dto.fully_synced = state.fully_synced;
    page_dto.sync_error = std::move(state.error);
    page_dto.page = page_number;
    page_dto.page_size = size;
    VORN_TRY_VOID(read.commit());
    return page_dto;
  });
}

Result<CareerCacheStatusDto> CareerStore::cache_status() {
  return with_db([&](db::Database& db) -> Result<CareerCacheStatusDto> {
    CareerCacheStatusDto status;
    VORN_TRY(players, db.query_i64("SELECT COUNT(*) FROM players"));
    VORN_TRY(matches, db.query_i64("SELECT COUNT(*) FROM player_matches"));
    VORN_TRY(last, db.query_i64("SELECT MAX(last_synced_at) FROM sync_state"));
    status.players = players.value_or(0);
    status.matches = matches.value_or(0);
    status.last_synced_at = last;
    // The write-ahead log holds what was written since its last move into
    // the file, which may be everything.
    for (const auto& file : {db_path_, std::filesystem::path(db_path_.string() + "-wal")}) {
      std::error_code ec;
      auto bytes = std::filesystem::file_size(file, ec);
      if (!ec) status.bytes += static_cast<std::uint64_t>(bytes);
    }
    return status;
  });
}

Result<void> CareerStore::clear() {
  return with_db(
      [&](db::Database& db) -> Result<void> {
        page_totals_.clear();
        {
          // A failure inside leaves no transaction open: the guard rolls it back,
          // so later writes are not stuck behind it.
          VORN_TRY(tx, db::Transaction::begin_write(db));
          VORN_TRY_VOID(
              db.exec("DELETE FROM match_details; DELETE FROM player_matches; "
                      "DELETE FROM sync_state; DELETE FROM players;"));
          VORN_TRY_VOID(tx.commit());
        }
        // Under the connection mutex, before any other operation: a sync's
        // next step sees the move together with the players gone.
        ++resets_;
        VORN_TRY_VOID(db.exec("VACUUM;"));
        // The vacuum writes the whole file anew into the write-ahead log; moved
        // into the file and the log cut to nothing, the size shown drops. A
        // reader of another process may keep the log from being cut: the
        // clear has happened all the same. (No-op in the rollback journal.)
        (void)db.exec("PRAGMA wal_checkpoint(TRUNCATE);");
        return {};
      },
      OnDamaged::Replace);
}

}  // namespace vorn::lcu::career_store
