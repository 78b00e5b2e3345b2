#pragma once
// The program's whole command table. Each subsystem adds its own commands
// through its register function; the table is built once at start-up.
#include "host/dispatcher.h"

namespace vorn::app {

host::CommandTable build_command_table();

}  // namespace vorn::app
