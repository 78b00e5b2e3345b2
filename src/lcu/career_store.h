#pragma once
// The career database "quor-career.db": players, their matches, match details,
// history-sync state, awards and the game-data catalogues. One connection for
// the process, used only under the store's connection mutex; every operation
// takes it once for its whole run. The sets of players being synced and of
// games whose awards are being filled have their own mutexes and are never
// held together with the connection's.
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "lcu/api/records.h"
#include "lcu/career_store/page_totals.h"
#include "util/clock.h"

#include "util/result.h"

namespace vorn::host {
class CommandTable;
}

namespace vorn::lcu::career_store {

using vorn::Result;

struct CachedPlayer {
  api::SummonerProfileDto profile;
  api::RankInfoDto rank;
  std::int64_t updated_at = 0;
};

struct SyncState {
  std::string status = "idle";  // "idle", "syncing", "complete" or "error"
  bool fully_synced = false;
  std::optional<std::string> error;
  bool operator==(const SyncState&) const = default;
};

struct SyncProgress {
  bool fully_synced = false;
  std::int64_t match_count = 0;
  // Stored games that lie beyond the point the history sync has read to (games
  // met elsewhere, of an older time): the next sync resumes at match_count less these.
  std::int64_t resume_offset = 0;
};

struct CareerPageDto {
  api::SummonerProfileDto profile;
  api::RankInfoDto rank;
  std::vector<api::CareerMatchDto> matches;
  std::int64_t wins = 0;
  std::int64_t losses = 0;
  std::int64_t kills = 0;
  std::int64_t deaths = 0;
  std::int64_t assists = 0;
  std::int64_t total = 0;
  std::uint32_t page = 1;
  std::uint32_t page_size = 5;
  std::int64_t cached_at = 0;
  std::string sync_status;
  bool fully_synced = false;
  std::optional<std::string> sync_error;
};

struct CareerCacheStatusDto {
  std::uint64_t bytes = 0;
  std::int64_t players = 0;
  std::int64_t matches = 0;
  std::optional<std::int64_t> last_synced_at;
};

void to_json(nlohmann::ordered_json& j, const CareerPageDto& v);
void to_json(nlohmann::ordered_json& j, const CareerCacheStatusDto& v);

struct ChampionRow {
  std::int64_t champion_id = 0;
  std::string zh_name;
  bool operator==(const ChampionRow&) const = default;
};

struct CatalogRow {
  std::int64_t id = 0;
  std::string zh_name;
  std::string icon_url;
  bool operator==(const CatalogRow&) const = default;
};

// The two catalogues that share one row shape; each has its own fixed statements.
enum class Catalog { Items, SummonerSpells };

class CareerStore;

inline constexpr const char* kDbClosed = "career database closed";
inline constexpr const char* kSyncStopped = "career sync stopped before it finished";

// A running history sync of one player. Copies share it; when the last copy
// goes without `finish` (a task dropped at stop or never run), the sync is
// finished as stopped: the player leaves the set of running syncs and the state
// becomes "error" with kSyncStopped, so no "syncing" is left behind.
class SyncLease {
 public:
  const std::string& puuid() const;
  // Ends the sync: "complete", or "error" with the message (CareerStore::finish_sync).
  Result<void> finish(bool fully_synced, const std::optional<std::string>& error);
  // Ends the sync without writing its state: for a sync whose player a clear
  // removed (a state written now would fail the player's foreign key, or
  // mark a player synced again since then).
  void cancel();

 private:
  friend class CareerStore;
  struct State;
  explicit SyncLease(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// Game ids claimed for award filling. Copies share them; whatever was not
// released by `release` is released when the last copy goes.
class AwardClaim {
 public:
  const std::vector<std::uint64_t>& ids() const;
  void release(std::uint64_t game_id);

 private:
  friend class CareerStore;
  struct State;
  explicit AwardClaim(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

class CareerStore : public std::enable_shared_from_this<CareerStore> {
 public:
  static constexpr const char* kFileName = "quor-career.db";

  // Opens (creating when missing) the database in `data_dir`, brings the
  // schema up to date and returns the store, or SQLite's error text.
  static Result<std::shared_ptr<CareerStore>> open(
      const std::filesystem::path& data_dir,
      const util::Clock& clock = util::SystemClock::instance());

  const std::filesystem::path& db_path() const { return db_path_; }

  // ---- players and sync state ----
  // With a name: the newest player whose display or game name equals it
  // (ASCII case ignored); without: the newest current player.
  Result<std::optional<CachedPlayer>> find_cached_player(const std::optional<std::string>& name);
  Result<std::optional<CachedPlayer>> get_player(std::string_view puuid);
  Result<void> set_current_player(std::string_view puuid);
  // Profile, ranks and matches of the summary in one transaction.
  Result<void> save_career(const api::CareerSummaryDto& summary, bool is_current);
  Result<std::optional<SyncState>> read_sync_state(std::string_view puuid);
  Result<void> write_sync_state(std::string_view puuid, std::string_view status, bool fully_synced,
                                const std::optional<std::string>& error);
  // True (and the state "syncing") when no sync of the player runs yet.
  Result<bool> begin_sync(std::string_view puuid);
  Result<void> finish_sync(std::string_view puuid, bool fully_synced,
                           const std::optional<std::string>& error);
  // begin_sync as a lease: none when a sync of the player already runs.
  Result<std::optional<SyncLease>> begin_sync_lease(std::string_view puuid);
  Result<SyncProgress> sync_progress(std::string_view puuid);
  Result<void> set_resume_offset(std::string_view puuid, std::int64_t offset);
  // The creation time of the player's stored game at `position` in newest-first
  // order (0 = the newest); none when fewer games are stored.
  Result<std::optional<std::int64_t>> stored_creation_at(std::string_view puuid,
                                                         std::int64_t position);

  // ---- matches, details, pages ----
  Result<void> save_matches(std::string_view puuid,
                            const std::vector<api::CareerMatchDto>& matches);
  Result<bool> has_match(std::string_view puuid, std::uint64_t game_id);
  Result<void> save_match_detail(const api::MatchDetailDto& detail);
  Result<std::optional<api::MatchDetailDto>> get_match_detail(std::uint64_t game_id);
  Result<CareerPageDto> query_career_page(std::string_view puuid, std::uint32_t page,
                                          std::uint32_t page_size, std::string_view queue,
                                          std::string_view result);
  Result<CareerCacheStatusDto> cache_status();
  // Deletes every player, match, detail and sync state (not the catalogues).
  // On a damaged file, keeps the file aside and makes a fresh one instead.
  Result<void> clear();
  // Moves on at every clear and every damaged file replaced by a fresh one: a
  // sync that began before a move meets a store its player may be gone from.
  std::uint64_t resets() const { return resets_.load(); }

  // ---- catalogues ----
  Result<std::vector<ChampionRow>> list_champions();
  Result<void> upsert_champions(const std::vector<ChampionRow>& rows);
  Result<std::vector<CatalogRow>> list_catalog_rows(Catalog catalog);
  Result<void> upsert_catalog_rows(Catalog catalog, const std::vector<CatalogRow>& rows);

  // ---- awards ----
  // Recomputes the MVP and SVP of one game on every stored row of it.
  Result<void> hydrate_awards(const api::MatchDetailDto& detail);
  // The ids, in order, that this call newly claimed (others are being filled).
  Result<std::vector<std::uint64_t>> claim_award_hydration(const std::vector<std::uint64_t>& ids);
  void release_award_hydration(std::uint64_t game_id);
  // claim_award_hydration as a claim that releases itself.
  Result<AwardClaim> claim_awards(const std::vector<std::uint64_t>& ids);
  // The ids, in order, whose awards were never worked out for the player.
  Result<std::vector<std::uint64_t>> unchecked_award_games(std::string_view puuid,
                                                           const std::vector<std::uint64_t>& ids);

  // Closes the connection, so that SQLite moves the write-ahead log into the
  // file (a copy of the file alone then holds everything). Waits for a running
  // operation to end for up to `wait`, else leaves the connection open (the
  // next open recovers the log). Every later operation fails with
  // kDbClosed. For the end of the process.
  void close(std::chrono::milliseconds wait);

  // `vfs`: SQLite's VFS the file was opened with (null: the default), for
  // the fresh file made in place of a damaged one.
  CareerStore(std::filesystem::path db_path, db::Database db, const util::Clock& clock,
              const char* vfs = nullptr)
      : db_path_(std::move(db_path)), db_(std::move(db)), clock_(clock), vfs_(vfs) {}

 private:
  friend struct CareerStoreTestAccess;
  friend class SyncLease;
  friend class AwardClaim;

  // A mutex with the poisoned mark: set when an operation ends by an
  // exception while holding it, never cleared.
  struct GuardedMutex {
    std::timed_mutex mutex;
    std::atomic<bool> poisoned{false};
  };

  // What an operation does on a file found damaged that could not be
  // replaced yet: fails with the text saying so, or (a clear) tries the
  // replacement again and runs on the fresh file.
  enum class OnDamaged { Fail, Replace };
  // Runs `fn(db)` under the connection mutex. A failure SQLite answered with
  // a corruption code is handled here, once, for every operation: the file
  // is replaced by a fresh one (replace_damaged_locked) and the operation's
  // error says so.
  template <class F>
  auto with_db(F&& fn, OnDamaged on_damaged = OnDamaged::Fail)
      -> decltype(fn(std::declval<db::Database&>()));
  // Under conn_: logs the damage `what` with the file and, where quick_check
  // agrees, keeps the file aside and opens a fresh one in its place (true).
  // Where that cannot be done now, `damaged_` says why, and every operation
  // but a clear fails with it until a clear or the next start. A file
  // quick_check finds whole stays in use (false, `damaged_` clear).
  bool replace_damaged_locked(const std::string& what);
  std::int64_t now_ms() const;
  Result<std::optional<SyncState>> read_sync_state_locked(db::Database& db, std::string_view puuid);
  void remove_syncing(const std::string& puuid);

  std::filesystem::path db_path_;
  db::Database db_;
  const util::Clock& clock_;
  const char* vfs_ = nullptr;
  GuardedMutex conn_;
  // Under conn_: set while the file is known damaged and still in use, with
  // the text operations fail with.
  std::optional<std::string> damaged_;
  // Under conn_: SQLite's text for the damage `damaged_` is about.
  std::string damage_cause_;
  std::atomic<std::uint64_t> resets_{0};
  // Under conn_. Every write of player_matches forgets the player's entries
  // there (clear forgets all), in the same hold of the connection.
  PageTotalsCache page_totals_;
  GuardedMutex syncing_mutex_;
  std::set<std::string> syncing_;
  GuardedMutex award_mutex_;
  std::set<std::uint64_t> award_hydrating_;
};

// The columns that later versions added to player_matches.
enum class MatchColumn { AugmentIdsJson, PerformanceScore, Award, AwardChecked };
std::string_view column_name(MatchColumn column);
// Whether player_matches has the column (only the program's own names).
Result<bool> column_exists(db::Database& db, MatchColumn column);

// For each id in order: inserts it into `set` and keeps it when it was new.
std::vector<std::uint64_t> claim_new_ids(const std::vector<std::uint64_t>& ids,
                                         std::set<std::uint64_t>& set);

// The game ids of `matches`, in order, that the player has no stored row of.
Result<std::vector<std::uint64_t>> missing_game_ids(const std::vector<api::CareerMatchDto>& matches,
                                                    CareerStore& store, std::string_view puuid);

// get_career_cache_status and clear_career_cache.
void register_career_store_commands(host::CommandTable& table);

}  // namespace vorn::lcu::career_store
