#pragma once
// The League-client connection's commands and states, as start-up wires them.
#include "app/app.h"
#include "app/dispatcher.h"

namespace vorn::lcu {

// list_lcu_clients (inline), get_lcu_status, select_lcu_client, get_game_session_context.
void register_lcu_commands(app::CommandTable& table);

// Creates LcuState (on the system's process table) and an empty LcuRuntime and
// registers them, in this order.
void register_lcu_states(app::StateRegistry& states);

// Starts the connection-status loop, then the runtime loop.
void spawn_lcu_loops(app::App& app);

// One connection-status round now (for tools that run a single command
// against a running client). Does nothing when LcuState is not registered.
void run_status_round(app::App& app);

}  // namespace vorn::lcu
