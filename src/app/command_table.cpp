/*
 * Gathers the program's commands into one table. The table starts empty and is handed in turn to
 * the registration function of each module, which adds that module's own commands under their
 * names. It is complete before it is returned, so callers can pass it on as const for dispatching.
 */
#include "app/command_table.h"

#include "app/app_info.h"
#include "app/logs_dir.h"
#include "asset_cache.h"
#include "lcu/api/career_commands.h"
#include "lcu/career_store.h"
#include "lcu/commands.h"
#include "lcu/config.h"
#include "lcu/tools.h"
#include "modes/aram/mayhem/recommendations.h"
#include "modes/aram/shared/bench_swap.h"

namespace vorn::app {

host::CommandTable build_command_table() {
  host::CommandTable table;
  register_app_info_commands(table);
  register_logs_dir_commands(table);
  lcu::config::register_config_commands(table);
  lcu::career_store::register_career_store_commands(table);
  lcu::register_lcu_commands(table);
  asset_cache::register_asset_cache_commands(table);
  lcu::api::register_career_commands(table);
  modes::aram::shared::bench_swap::register_bench_swap_commands(table);
  lcu::tools::register_tools_commands(table);
  modes::aram::mayhem::recommendations::register_mayhem_recommendation_commands(table);
  return table;
}

}  // namespace vorn::app
