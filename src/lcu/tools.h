#pragma once
// The game-data catalogues and the one-shot League-client tools, as the
// command table registers them. The pieces live under lcu/tools/.
#include "host/dispatcher.h"

namespace vorn::lcu::tools {

// list_champions, list_items, list_summoner_spells, the six tool_* commands and
// tool_create_practice_lobby; every one runs as a task.
void register_tools_commands(host::CommandTable& table);

}  // namespace vorn::lcu::tools
