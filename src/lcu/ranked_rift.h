#pragma once
// The ranked builds and tiers as the command table registers them. The pieces
// live under lcu/ranked_rift/.
#include "host/dispatcher.h"

namespace vorn::lcu::ranked_rift {

// get_ranked_rift_loadout, get_ranked_rift_tiers, apply_ranked_rift_runes and
// apply_ranked_rift_items; every one runs as a task.
void register_ranked_rift_commands(host::CommandTable& table);

}  // namespace vorn::lcu::ranked_rift
