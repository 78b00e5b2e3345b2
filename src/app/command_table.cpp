#include "app/command_table.h"

#include "app/app_info.h"
#include "app/logs_dir.h"
#include "lcu/commands.h"
#include "lcu/config.h"

namespace vorn::app {

CommandTable build_command_table() {
  CommandTable table;
  register_app_info_commands(table);
  register_logs_dir_commands(table);
  lcu::config::register_config_commands(table);
  lcu::register_lcu_commands(table);
  return table;
}

}  // namespace vorn::app
