#pragma once
// The mode loadouts, as the command table registers them. The pieces live
// under lcu/loadouts/; the rune page and item set writers there are shared
// with the ranked apply commands.
#include "host/dispatcher.h"

namespace vorn::lcu::loadouts {

// get_mode_loadout, apply_mode_runes, apply_rift_item_set; every one runs as a task.
void register_loadouts_commands(host::CommandTable& table);

}  // namespace vorn::lcu::loadouts
