#include "app/command_table.h"

#include "app/app_info.h"
#include "lcu/commands.h"

namespace vorn::app {

CommandTable build_command_table() {
  CommandTable table;
  register_app_info_commands(table);
  lcu::register_lcu_commands(table);
  return table;
}

}  // namespace vorn::app
