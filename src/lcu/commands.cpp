/*
 * Connects the League-client states and loops to the host. The commands answer from the registered
 * states or pass a selection on to them, while the loops and the single rounds refresh those
 * states. The states must be registered before use: without LcuState, get_lcu_status replies with
 * an error.
 */
#include "lcu/commands.h"

#include "lcu/discover.h"
#include "lcu/runtime.h"
#include "lcu/state.h"

namespace vorn::lcu {

void register_lcu_commands(host::CommandTable& table) {
  table.add("list_lcu_clients", host::Runs::Inline, [](const host::Args& args) {
    // The registered state's process table, so tests can stand in a fake one.
    auto state = args.app().states().try_get<state::LcuState>();
    // Discovery still works without a registered LcuState, through the overload that takes no
    // process table.
    auto list =
        state ? discover::discover_clients(state->processes()) : discover::discover_clients();
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& info : discover::LcuClientInfo::from_candidates(list)) out.push_back(info);
    return host::reply_json(out);
  });
  table.add("get_lcu_status", host::Runs::Task, [](const host::Args& args) -> host::Reply {
    auto state = args.state<state::LcuState>("state");
    if (!state) return host::reply_error(state.error());
    return host::reply_json(nlohmann::ordered_json((*state)->status()));
  });
  table.add("select_lcu_client", host::Runs::Task, [](const host::Args& args) -> host::Reply {
    // The argument is checked before the state is looked up, so a bad pid is the error reported
    // first.
    auto pid = args.u32("pid");
    if (!pid) return host::reply_error(pid.error());
    auto state = args.state<state::LcuState>("state");
    if (!state) return host::reply_error(state.error());
    return host::reply_from((*state)->select(*pid));
  });
  table.add("get_game_session_context", host::Runs::Task,
            [](const host::Args& args) -> host::Reply {
              auto runtime = args.state<runtime::LcuRuntime>("runtime");
              if (!runtime) return host::reply_error(runtime.error());
              auto snapshot = (*runtime)->snapshot();
              // Having no snapshot and having a snapshot without a context both answer null, not
              // an error.
              if (!snapshot || !snapshot->context) return host::reply_null();
              return host::reply_json(nlohmann::ordered_json(*snapshot->context));
            });
}

void register_lcu_states(host::StateRegistry& states) {
  states.manage(std::make_shared<state::LcuState>());
  states.manage(std::make_shared<runtime::LcuRuntime>());
}

void spawn_lcu_loops(host::App& app) {
  state::spawn_status_loop(app);
  runtime::spawn_runtime_loop(app);
}

void run_status_round(host::App& app) {
  if (auto state = app.states().try_get<state::LcuState>()) state::status_round(app, *state);
}

void run_runtime_round(host::App& app) {
  // Each call uses a fresh RuntimeLoop, so nothing held in that object carries over to the next
  // call.
  runtime::RuntimeLoop().round(app);
}

}  // namespace vorn::lcu
