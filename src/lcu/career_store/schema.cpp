// The career database's schema: tables, queue-key back-fill and the later
// columns.
#include <array>

#include "lcu/career_store/internal.h"

namespace vorn::lcu::career_store {
namespace {

// The whole text runs as one batch at each update_schema call, so every statement has to bear
// repeating on a filled database. CREATE TABLE IF NOT EXISTS leaves an existing table as it is,
// even when it lacks a column listed here; a column added later therefore needs an entry in
// kUpgrades too. The closing UPDATEs derive queue_key again from queue_id: a stored row with
// queue_id 2400 becomes 'aram', while a queue_id in none of the lists keeps the key it was stored
// with.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players (
  puuid TEXT PRIMARY KEY,
  game_name TEXT NOT NULL,
  tag_line TEXT NOT NULL,
  display_name TEXT NOT NULL,
  summoner_level INTEGER NOT NULL,
  profile_icon_id INTEGER NOT NULL,
  xp_since_last_level INTEGER NOT NULL,
  xp_until_next_level INTEGER NOT NULL,
  rank_json TEXT NOT NULL,
  is_current INTEGER NOT NULL DEFAULT 0,
  updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_players_display_name ON players(display_name);
CREATE TABLE IF NOT EXISTS player_matches (
  puuid TEXT NOT NULL,
  game_id INTEGER NOT NULL,
  queue_id INTEGER NOT NULL,
  queue_key TEXT NOT NULL,
  game_creation INTEGER NOT NULL,
  game_duration INTEGER NOT NULL,
  win INTEGER NOT NULL,
  remake INTEGER NOT NULL,
  champion_id INTEGER NOT NULL,
  kills INTEGER NOT NULL,
  deaths INTEGER NOT NULL,
  assists INTEGER NOT NULL,
  cs INTEGER NOT NULL,
  spell1_id INTEGER NOT NULL,
  spell2_id INTEGER NOT NULL,
  item_ids_json TEXT NOT NULL,
  augment_ids_json TEXT NOT NULL DEFAULT '[]',
  performance_score REAL NOT NULL DEFAULT 0,
  award TEXT,
  award_checked INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (puuid, game_id),
  FOREIGN KEY (puuid) REFERENCES players(puuid) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_player_matches_history ON player_matches(puuid, game_creation DESC);
CREATE INDEX IF NOT EXISTS idx_player_matches_queue ON player_matches(puuid, queue_key, game_creation DESC);
CREATE INDEX IF NOT EXISTS idx_player_matches_totals ON player_matches(puuid, queue_key, remake, win, kills, deaths, assists);
CREATE TABLE IF NOT EXISTS match_details (
  game_id INTEGER PRIMARY KEY,
  detail_json TEXT NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS champions (
  champion_id INTEGER PRIMARY KEY,
  zh_name TEXT NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS items (
  item_id INTEGER PRIMARY KEY,
  zh_name TEXT NOT NULL,
  icon_url TEXT NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS summoner_spells (
  spell_id INTEGER PRIMARY KEY,
  zh_name TEXT NOT NULL,
  icon_url TEXT NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sync_state (
  puuid TEXT PRIMARY KEY,
  status TEXT NOT NULL DEFAULT 'idle',
  fully_synced INTEGER NOT NULL DEFAULT 0,
  last_synced_at INTEGER,
  error TEXT,
  resume_offset INTEGER NOT NULL DEFAULT 0,
  FOREIGN KEY (puuid) REFERENCES players(puuid) ON DELETE CASCADE
);
UPDATE player_matches SET queue_key = 'solo' WHERE queue_id = 420;
UPDATE player_matches SET queue_key = 'flex' WHERE queue_id = 440;
UPDATE player_matches SET queue_key = 'aram' WHERE queue_id IN (450, 2400);
UPDATE player_matches SET queue_key = 'normal' WHERE queue_id IN (400, 430, 480, 490);
)sql";

// The later columns, each with the batch that adds it.
struct Upgrade {
  // Table and column must name exactly what the batch adds. With a wrong name the column would
  // look absent at each start and the repeated ALTER TABLE would fail.
  std::string_view table;
  std::string_view column;
  // May hold several statements; they run in order within one transaction.
  const char* batch;
};

// Steps run in array order. On a database that kSchema has just created, each column exists
// already and no batch runs. The first two batches also clear fully_synced, because rows stored
// earlier get only the default value in the new column. A NOT NULL column needs a non-null default
// here, or SQLite refuses to add it. Raise the array size with each new entry; a size larger than
// the list would leave a step with a null batch.
constexpr std::array<Upgrade, 5> kUpgrades{{
    {"player_matches", "augment_ids_json",
     "ALTER TABLE player_matches ADD COLUMN augment_ids_json TEXT NOT NULL DEFAULT '[]'; "
     "UPDATE sync_state SET fully_synced=0;"},
    {"player_matches", "performance_score",
     "ALTER TABLE player_matches ADD COLUMN performance_score REAL NOT NULL DEFAULT 0; "
     "UPDATE sync_state SET fully_synced=0; DELETE FROM match_details;"},
    {"player_matches", "award", "ALTER TABLE player_matches ADD COLUMN award TEXT;"},
    {"player_matches", "award_checked",
     "ALTER TABLE player_matches ADD COLUMN award_checked INTEGER NOT NULL DEFAULT 0;"},
    {"sync_state", "resume_offset",
     "ALTER TABLE sync_state ADD COLUMN resume_offset INTEGER NOT NULL DEFAULT 0;"},
}};

// `table` is one of the program's own names, never outside input.
Result<bool> table_has_column(db::Database& db, std::string_view table, std::string_view column) {
  VORN_TRY(stmt, db.prepare(fmt::format("PRAGMA table_info({})", table)));
  // Column 1 of a table_info row is the column's name; column 0 is its index.
  VORN_TRY(names, read_rows<std::string>(
                      stmt, [](const db::Statement& row) { return row.column_text(1); }));
  for (const auto& name : names)
    if (name == column) return true;
  return false;
}

// Each batch runs inside a transaction of its own: it takes effect whole or
// not at all, so a step that failed half-way runs again at the next start.
Result<void> run_in_transaction(db::Database& db, const char* batch) {
  VORN_TRY(tx, db::Transaction::begin_write(db));
  VORN_TRY_VOID(db.exec(batch));
  return tx.commit();
}

// The column is looked for inside the step's transaction: another process
// opening the file at the same time may have added it since this one last
// looked (its ALTER TABLE would then fail with "duplicate column name").
Result<void> run_upgrade(db::Database& db, const Upgrade& step) {
  VORN_TRY(tx, db::Transaction::begin_write(db));
  VORN_TRY(exists, table_has_column(db, step.table, step.column));
  if (!exists) {
    VORN_TRY_VOID(db.exec(step.batch));
  }
  return tx.commit();
}

}  // namespace

// These spellings must match kSchema and kUpgrades, since table_has_column compares them case by
// case.
std::string_view column_name(MatchColumn column) {
  switch (column) {
    case MatchColumn::AugmentIdsJson:
      return "augment_ids_json";
    case MatchColumn::PerformanceScore:
      return "performance_score";
    case MatchColumn::Award:
      return "award";
    case MatchColumn::AwardChecked:
      return "award_checked";
  }
  return "";
}

Result<bool> column_exists(db::Database& db, MatchColumn column) {
  return table_has_column(db, "player_matches", column_name(column));
}

// kSchema goes first because ALTER TABLE needs its table to exist. The first error ends the run,
// but steps already committed stay: if the award step fails, the next call finds augment_ids_json
// and performance_score in place and goes on from award.
Result<void> update_schema(db::Database& db) {
  VORN_TRY_VOID(run_in_transaction(db, kSchema));
  for (const Upgrade& step : kUpgrades) {
    VORN_TRY_VOID(run_upgrade(db, step));
  }
  return {};
}

// A clock reading below zero comes back as 0. The explicit template argument is needed because
// std::max takes two values of one type and the literal 0 is an int.
std::int64_t CareerStore::now_ms() const {
  return std::max<std::int64_t>(0, clock_.wall_ms());
}

}  // namespace vorn::lcu::career_store
