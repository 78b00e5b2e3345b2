#pragma once
// The League-client connection's commands and states, as start-up wires them.
#include "host/app.h"
#include "host/dispatcher.h"

namespace vorn::lcu {

// list_lcu_clients (inline), get_lcu_status, select_lcu_client, get_game_session_context.
void register_lcu_commands(host::CommandTable& table);

// Creates LcuState (on the system's process table) and an empty LcuRuntime and
// registers them, in this order.
void register_lcu_states(host::StateRegistry& states);

// Starts the connection-status loop, then the runtime loop.
void spawn_lcu_loops(host::App& app);

// One connection-status round now (for tools that run a single command
// against a running client). Does nothing when LcuState is not registered.
void run_status_round(host::App& app);
// One runtime round now, after the status round: commands that read the
// runtime snapshot then see the client's phase and champion select.
void run_runtime_round(host::App& app);

}  // namespace vorn::lcu
