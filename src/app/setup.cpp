#include "app/setup.h"

#include "app/app_info.h"
#include "asset_cache.h"
#include "lcu/automation.h"
#include "lcu/career_store.h"
#include "lcu/commands.h"
#include "lcu/config.h"
#include "lcu/game/player_cache.h"
#include "lcu/state/game_snapshot_loop.h"
#include "logging/file_logger.h"
#include "logging/log.h"
#include "modes/aram/mayhem/overlay.h"
#include "modes/aram/mayhem/recommendations.h"
#include "modes/aram/mayhem/recommendations/store.h"
#include "modes/aram/shared/balance.h"
#include "modes/aram/shared/bench_swap.h"
#include "util/private_dirs.h"
#include "util/result.h"

namespace vorn::app {

Result<void> setup_core(host::App& app, const SetupOptions& options) {
  const auto& data_dir = app.data_dir();
  VORN_TRY_VOID(util::create_private_dirs(data_dir));

  auto config = lcu::config::ConfigState::load(data_dir);

  (void)logging::init(logging::log_dir(data_dir), config->general_settings().log_level);
  VORN_LOG_INFO("VORN", "VORN starting v{}", kVersion);
  for (const auto& warning : config->take_load_warnings()) VORN_LOG_WARN("VORN", "{}", warning);
  // After the log: the store logs its journal and a damaged file kept aside.
  VORN_TRY(career, lcu::career_store::CareerStore::open(data_dir, app.clock()));

  // States created and registered in their documented order: LcuState, LcuRuntime,
  // MayhemSwapState, PlayerDataCache, AssetCache, MayhemRecommendationState and
  // CareerStore come first as their subsystems add them, then ConfigState and
  // AramState.
  lcu::register_lcu_states(app.states());
  app.states().manage(modes::aram::shared::bench_swap::MayhemSwapState::create());
  app.states().manage(std::make_shared<lcu::game::PlayerDataCache>());
  VORN_TRY(assets, asset_cache::AssetCache::create(asset_cache::Settings::from_env(),
                                                   app.runtime().stop_token()));
  app.states().manage(assets);
  VORN_TRY(mayhem, modes::aram::mayhem::recommendations::create_state(app));
  app.states().manage(mayhem);
  app.states().manage(career);
  app.states().manage(config);
  modes::aram::shared::balance::register_aram_state(app);

  if (options.create_windows) VORN_TRY_VOID(options.create_windows(app));

  // Background tasks start here, each subsystem's starter with one line and only when
  // options.start_background_tasks is set, in their documented order: the
  // connection-status loop, the runtime loop, the game-snapshot loop, the automation
  // and bench-swap loops, the overlay loops, the ARAM balance refresh and the Mayhem
  // ranking refresh.
  if (options.start_background_tasks) {
    lcu::spawn_lcu_loops(app);
    lcu::state::spawn_game_snapshot_loop(app);
    lcu::automation::spawn_tasks(app);
    // The overlay's loops only beside the overlay window the desktop shell created.
    if (options.create_windows) modes::aram::mayhem::overlay::spawn_tasks(app);
    modes::aram::shared::balance::spawn_startup_refresh(app);
    modes::aram::mayhem::recommendations::spawn_ranking_startup_task(app, mayhem);
  }
  return {};
}

}  // namespace vorn::app
