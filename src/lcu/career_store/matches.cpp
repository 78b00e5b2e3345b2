// Stored matches of a player and the shared match details.
#include "lcu/career_store/internal.h"

#include "json/compact.h"
#include "json/parse.h"

namespace vorn::lcu::career_store {
namespace {

// A JSON array of integers, or an empty list for anything else.
std::vector<std::int64_t> id_list(const std::string& text) {
  std::vector<std::int64_t> out;
  auto v = json::parse(text);
  if (!v || !v->is_array()) return {};
  for (const auto& e : *v) {
    if (e.is_number_unsigned() &&
        e.get<std::uint64_t>() <=
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      out.push_back(e.get<std::int64_t>());
    else if (e.is_number_integer() && !e.is_number_unsigned())
      out.push_back(e.get<std::int64_t>());
    else
      return {};
  }
  return out;
}

}  // namespace

Result<api::CareerMatchDto> map_match_row(const db::Statement& row) {
  api::CareerMatchDto m;
  std::int64_t game_id = 0, win = 0, remake = 0;
  std::string items, augments;
  auto integer = [&](int col, std::int64_t& out) -> Result<void> {
    VORN_TRY(v, row.column_i64(col));
    out = v;
    return {};
  };
  auto text = [&](int col, std::string& out) -> Result<void> {
    VORN_TRY(v, row.column_text(col));
    out = std::move(v);
    return {};
  };
  for (auto r :
       {integer(0, game_id), integer(1, m.queue_id), text(2, m.queue_key),
        integer(3, m.game_creation), integer(4, m.game_duration), integer(5, win),
        integer(6, remake), integer(7, m.champion_id), integer(8, m.kills), integer(9, m.deaths),
        integer(10, m.assists), integer(11, m.cs), integer(12, m.spell1_id),
        integer(13, m.spell2_id), text(14, items), text(15, augments)}) {
    VORN_TRY_VOID(r);
  }
  VORN_TRY(score, row.column_f64(16));
  VORN_TRY(award, row.column_optional_text(17));
  if (game_id < 0) return std::unexpected(fmt::format("negative game id {} at index: 0", game_id));
  m.game_id = static_cast<std::uint64_t>(game_id);
  m.win = win != 0;
  m.remake = remake != 0;
  m.item_ids = id_list(items);
  m.augment_ids = id_list(augments);
  m.performance_score = score;
  m.award = std::move(award);
  return m;
}

Result<void> upsert_matches(db::Database& db, std::string_view puuid,
                            const std::vector<api::CareerMatchDto>& matches) {
  if (matches.empty()) return {};
  VORN_TRY(stmt,
           db.prepare(
               "INSERT INTO player_matches( "
               "puuid,game_id,queue_id,queue_key,game_creation,game_duration,"
               "win,remake, champion_id,kills,deaths,assists,cs,spell1_id,spell2_id,item_ids_json, "
               "augment_ids_json,performance_score ) "
               "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18) "
               "ON CONFLICT(puuid,game_id) DO UPDATE SET queue_id=excluded.queue_id,"
               "queue_key=excluded.queue_key, game_creation=excluded.game_creation,"
               "game_duration=excluded.game_duration, win=excluded.win,remake=excluded.remake,"
               "champion_id=excluded.champion_id, kills=excluded.kills,deaths=excluded.deaths,"
               "assists=excluded.assists, cs=excluded.cs,spell1_id=excluded.spell1_id,"
               "spell2_id=excluded.spell2_id, item_ids_json=excluded.item_ids_json, "
               "augment_ids_json=excluded.augment_ids_json, "
               "performance_score=excluded.performance_score"));
  for (const auto& m : matches) {
    VORN_TRY(game_id, storable_game_id(m.game_id));
    const std::string items = json::compact_text(nlohmann::json(m.item_ids));
    const std::string augments = json::compact_text(nlohmann::json(m.augment_ids));
    stmt.reset();
    VORN_TRY_VOID(stmt.bind_all(puuid, game_id, m.queue_id, m.queue_key, m.game_creation,
                                m.game_duration, m.win, m.remake, m.champion_id, m.kills, m.deaths,
                                m.assists, m.cs, m.spell1_id, m.spell2_id, items, augments,
                                m.performance_score));
    VORN_TRY_VOID(stmt.run());
  }
  return {};
}

Result<void> CareerStore::save_matches(std::string_view puuid,
                                       const std::vector<api::CareerMatchDto>& matches) {
  return with_db([&](db::Database& db) -> Result<void> {
    page_totals_.forget_player(puuid);
    VORN_TRY(tx, db::Transaction::begin_write(db));
    VORN_TRY_VOID(upsert_matches(db, puuid, matches));
    return tx.commit();
  });
}

Result<bool> CareerStore::has_match(std::string_view puuid, std::uint64_t game_id) {
  auto id = storable_game_id(game_id);
  if (!id) return false;  // no such row can exist
  return with_db([&](db::Database& db) -> Result<bool> {
    VORN_TRY(count,
             db.query_i64("SELECT COUNT(*) FROM player_matches WHERE puuid=?1 AND game_id=?2",
                          puuid, *id));
    return count.value_or(0) > 0;
  });
}

Result<void> CareerStore::save_match_detail(const api::MatchDetailDto& detail) {
  VORN_TRY(id, storable_game_id(detail.game_id));
  VORN_TRY(text, api::compact(nlohmann::ordered_json(detail)));
  return with_db([&](db::Database& db) {
    return db.run(
        "INSERT INTO match_details(game_id,detail_json,updated_at) VALUES(?1,?2,?3) "
        "ON CONFLICT(game_id) DO UPDATE SET detail_json=excluded.detail_json,"
        "updated_at=excluded.updated_at",
        id, text, now_ms());
  });
}

Result<std::optional<api::MatchDetailDto>> CareerStore::get_match_detail(std::uint64_t game_id) {
  auto id = storable_game_id(game_id);
  if (!id) return std::optional<api::MatchDetailDto>{};
  VORN_TRY(text, with_db([&](db::Database& db) -> Result<std::optional<std::string>> {
             VORN_TRY(stmt, db.prepare("SELECT detail_json FROM match_details WHERE game_id=?1"));
             VORN_TRY_VOID(stmt.bind(1, *id));
             VORN_TRY(row, stmt.step());
             if (!row) return std::optional<std::string>{};
             VORN_TRY(t, stmt.column_text(0));
             return std::optional<std::string>(std::move(t));
           }));
  if (!text) return std::optional<api::MatchDetailDto>{};
  VORN_TRY(detail, api::MatchDetailDto::deserialize(*text));
  return std::optional<api::MatchDetailDto>(std::move(detail));
}

Result<std::vector<std::uint64_t>> missing_game_ids(const std::vector<api::CareerMatchDto>& matches,
                                                    CareerStore& store, std::string_view puuid) {
  std::vector<std::uint64_t> out;
  for (const auto& m : matches) {
    VORN_TRY(has, store.has_match(puuid, m.game_id));
    if (!has) out.push_back(m.game_id);
  }
  return out;
}

}  // namespace vorn::lcu::career_store
