// The replies the interface's tests answer with (ui/tests/contract/replies), produced
// here by the real handlers over a fresh data folder: each case runs its command
// through the dispatcher and compares the reply with the checked-in file.
// VORN_UPDATE_FIXTURES=1 rewrites the files instead.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "modes/aram/mayhem/recommendations/cache_files.h"
#include "support/build_paths.h"
#include "support/contract_app.h"

namespace vorn::testing {
namespace {

using ojson = nlohmann::ordered_json;

struct Case {
  std::string file;  // COMMAND.json, or COMMAND.VARIANT.json for a further answer
  std::string cmd;
  ojson args = ojson::object();
  std::function<void(ContractApp&)> prepare = {};  // files the call finds in the data folder
};

// A cache file of the ranked pages, dated at the test clock's time so it is fresh.
void put_ranked_cache(ContractApp& app, const std::string& name, const std::string& source) {
  auto record = ojson::parse(read_text(source_dir() / "tests/data/ranked" / source));
  record["updatedAt"] = app.t.clock.wall_ms();
  const auto dir = app.t.app.data_dir() / "ranked-rift";
  std::filesystem::create_directories(dir);
  write_text(dir / name, record.dump());
}

// The file's text: the call and its reply as the bridge hands it to the page.
std::string fixture_text(const Case& c, const host::Reply& reply) {
  ojson out{{"command", c.cmd}, {"args", c.args}};
  out["reply"] = reply ? ojson{{"ok", true}, {"data", ojson::parse(*reply)}}
                       : ojson{{"ok", false}, {"error", reply.error()}};
  return out.dump(2) + "\n";
}

// Compares the reply with its checked-in file, or rewrites the file.
void check_fixture(const Case& c, const host::Reply& reply) {
  const std::string want = fixture_text(c, reply);
  const auto file = contract_dir() / "replies" / c.file;
  if (update_fixtures()) {
    write_text(file, want);
    return;
  }
  EXPECT_EQ(read_text(file), want)
      << file << " differs from the handler's reply; rerun with VORN_UPDATE_FIXTURES=1 to "
      << "rewrite it, then check the interface's tests still hold";
}

TEST(ReplyFixtures, MatchTheHandlersOverAFreshDataFolder) {
  const Case cases[] = {
      {"get_app_info.json", "get_app_info"},
      {"check_for_updates.json", "check_for_updates"},
      {"get_general_settings.json", "get_general_settings"},
      {"set_general_settings.json",
       "set_general_settings",
       {{"cfg", {{"minimizeToTray", false}, {"logLevel", "debug"}}}}},
      {"set_general_settings.bad-level.json",
       "set_general_settings",
       {{"cfg", {{"minimizeToTray", true}, {"logLevel", "verbose"}}}}},
      {"get_aux_config.json", "get_aux_config"},
      {"get_lcu_status.json", "get_lcu_status"},
      {"get_game_session_context.json", "get_game_session_context"},
      {"list_lcu_clients.json", "list_lcu_clients"},
      {"get_career_cache_status.json", "get_career_cache_status"},
      {"clear_career_cache.json", "clear_career_cache"},
      {"get_career.disconnected.json", "get_career", {{"beginIndex", 0}, {"endIndex", 19}}},
      {"get_game_snapshot.disconnected.json", "get_game_snapshot"},
      {"get_aram_buff.no-table.json", "get_aram_buff", {{"championId", 103}}},
      {"refresh_aram_buffs.not-configured.json", "refresh_aram_buffs"},
      {"get_mode_loadout.disconnected.json", "get_mode_loadout", {{"mode", "rift"}}},
      {"get_mode_loadout.bad-mode.json", "get_mode_loadout", {{"mode", "aram"}}},
      {"apply_mode_runes.no-champion.json",
       "apply_mode_runes",
       {{"mode", "rift"},
        {"championId", 0},
        {"championName", "阿狸"},
        {"position", "MIDDLE"},
        {"recommendationIndex", 0}}},
      {"apply_mode_runes.disconnected.json",
       "apply_mode_runes",
       {{"mode", "classic"},
        {"championId", 103},
        {"championName", "阿狸"},
        {"position", "MIDDLE"},
        {"recommendationIndex", 0}}},
      {"apply_rift_item_set.no-champion.json",
       "apply_rift_item_set",
       {{"championId", 0},
        {"championName", "阿狸"},
        {"championKey", "ahri"},
        {"position", "MIDDLE"}}},
      {"apply_rift_item_set.disconnected.json",
       "apply_rift_item_set",
       {{"championId", 103},
        {"championName", "阿狸"},
        {"championKey", "ahri"},
        {"position", "MIDDLE"}}},
      {"get_ranked_rift_loadout.json",
       "get_ranked_rift_loadout",
       {{"championId", 103}, {"championKey", "ahri"}, {"previewPosition", "mid"}},
       [](ContractApp& app) {
         put_ranked_cache(app, "build-ahri-mid.json", "build-ahri-mid.json");
       }},
      {"get_ranked_rift_loadout.empty.json", "get_ranked_rift_loadout"},
      {"apply_ranked_rift_runes.not-in-select.json",
       "apply_ranked_rift_runes",
       {{"championId", 103},
        {"championName", "阿狸"},
        {"championKey", "ahri"},
        {"recommendationIndex", 0}}},
      {"apply_ranked_rift_items.not-in-select.json",
       "apply_ranked_rift_items",
       {{"championId", 103}, {"championName", "阿狸"}, {"championKey", "ahri"}}},
      {"get_ranked_rift_tiers.json", "get_ranked_rift_tiers", ojson::object(),
       [](ContractApp& app) {
         put_ranked_cache(app, "ranked-champions.json", "ranked-champions.json");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ContractApp app;  // each reply from its own fresh folder
    if (c.prepare) c.prepare(app);
    check_fixture(c, app.call(c.cmd, nlohmann::json::parse(c.args.dump())));
  }
}

// The Mayhem commands answer from their cache files; fresh ones are written first
// so that the replies carry data and no site is asked.
TEST(ReplyFixtures, MayhemRepliesFromFreshCacheFiles) {
  namespace mayhem = modes::aram::mayhem::recommendations;
  ContractApp app;
  const auto cache = app.t.app.data_dir() / "mayhem-recommendations";
  const std::int64_t now = app.t.clock.wall_ms();
  ASSERT_TRUE(mayhem::write_ranking(
      cache / "ranking.json",
      mayhem::MayhemRankingDto{{{103, "ahri", "阿狸", 1, 1}, {22, "ashe", "艾希", 2, 2}},
                               {{1001, {{103, "ahri", "阿狸"}}}},
                               now,
                               false}));
  ASSERT_TRUE(mayhem::write_champion(
      cache / "champion-ahri.json",
      mayhem::MayhemChampionRecommendationsDto{
          "ahri",
          {{1, "aug-1", "海克斯1", 0, 58.5, 12.0}, {2, "aug-2", "海克斯2", 1, 51.0, 3.5}},
          now,
          false}));
  const Case cases[] = {
      {"get_mayhem_champion_ranking.json", "get_mayhem_champion_ranking"},
      {"get_mayhem_champion_recommendations.json",
       "get_mayhem_champion_recommendations",
       {{"championKey", "Ahri"}}},
      {"get_mayhem_champion_recommendations.invalid-key.json",
       "get_mayhem_champion_recommendations",
       {{"championKey", "kai'sa"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    check_fixture(c, app.call(c.cmd, nlohmann::json::parse(c.args.dump())));
  }
}

}  // namespace
}  // namespace vorn::testing
