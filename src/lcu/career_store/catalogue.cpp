// The champion, item and summoner-spell catalogues of the game-data side.
#include "lcu/career_store/internal.h"

namespace vorn::lcu::career_store {
namespace {

// Only these fixed statements ever reach the catalogue tables.
struct CatalogStatements {
  const char* select;
  const char* upsert;
};

CatalogStatements statements_for(Catalog catalog) {
  switch (catalog) {
    case Catalog::Items:
      return {"SELECT item_id,zh_name,icon_url FROM items ORDER BY zh_name",
              "INSERT INTO items(item_id,zh_name,icon_url,updated_at) VALUES(?1,?2,?3,?4) "
              "ON CONFLICT(item_id) DO UPDATE SET zh_name=excluded.zh_name,"
              "icon_url=excluded.icon_url,updated_at=excluded.updated_at"};
    case Catalog::SummonerSpells:
      break;
  }
  return {"SELECT spell_id,zh_name,icon_url FROM summoner_spells ORDER BY zh_name",
          "INSERT INTO summoner_spells(spell_id,zh_name,icon_url,updated_at) VALUES(?1,?2,?3,?4) "
          "ON CONFLICT(spell_id) DO UPDATE SET zh_name=excluded.zh_name,"
          "icon_url=excluded.icon_url,updated_at=excluded.updated_at"};
}

Result<ChampionRow> map_champion_row(const db::Statement& row) {
  VORN_TRY(id, row.column_i64(0));
  VORN_TRY(name, row.column_text(1));
  return ChampionRow{id, std::move(name)};
}

Result<CatalogRow> map_catalog_row(const db::Statement& row) {
  VORN_TRY(id, row.column_i64(0));
  VORN_TRY(name, row.column_text(1));
  VORN_TRY(icon, row.column_text(2));
  return CatalogRow{id, std::move(name), std::move(icon)};
}

}  // namespace

Result<std::vector<ChampionRow>> CareerStore::list_champions() {
  return with_db([&](db::Database& db) -> Result<std::vector<ChampionRow>> {
    VORN_TRY(stmt, db.prepare("SELECT champion_id,zh_name FROM champions ORDER BY zh_name"));
    return read_rows<ChampionRow>(stmt, map_champion_row);
  });
}

Result<void> CareerStore::upsert_champions(const std::vector<ChampionRow>& rows) {
  return with_db([&](db::Database& db) -> Result<void> {
    VORN_TRY(tx, db::Transaction::begin_write(db));
    const std::int64_t now = now_ms();
    VORN_TRY(stmt,
             db.prepare("INSERT INTO champions(champion_id,zh_name,updated_at) VALUES(?1,?2,?3) "
                        "ON CONFLICT(champion_id) DO UPDATE SET zh_name=excluded.zh_name,"
                        "updated_at=excluded.updated_at"));
    for (const auto& row : rows) {
      stmt.reset();
      VORN_TRY_VOID(stmt.bind_all(row.champion_id, row.zh_name, now));
      VORN_TRY_VOID(stmt.run());
    }
    return tx.commit();
  });
}

Result<std::vector<CatalogRow>> CareerStore::list_catalog_rows(Catalog catalog) {
  return with_db([&](db::Database& db) -> Result<std::vector<CatalogRow>> {
    VORN_TRY(stmt, db.prepare(statements_for(catalog).select));
    return read_rows<CatalogRow>(stmt, map_catalog_row);
  });
}

Result<void> CareerStore::upsert_catalog_rows(Catalog catalog,
                                              const std::vector<CatalogRow>& rows) {
  return with_db([&](db::Database& db) -> Result<void> {
    VORN_TRY(tx, db::Transaction::begin_write(db));
    const std::int64_t now = now_ms();
    VORN_TRY(stmt, db.prepare(statements_for(catalog).upsert));
    for (const auto& row : rows) {
      stmt.reset();
      VORN_TRY_VOID(stmt.bind_all(row.id, row.zh_name, row.icon_url, now));
      VORN_TRY_VOID(stmt.run());
    }
    return tx.commit();
  });
}

}  // namespace vorn::lcu::career_store
