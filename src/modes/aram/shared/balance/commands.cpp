// get_aram_buff, refresh_aram_buffs, the state's registration and the
// start-up refresh.
#include "host/args.h"
#include "host/dispatcher.h"
#include "modes/aram/shared/balance.h"

namespace vorn::modes::aram::shared::balance {

void register_aram_commands(host::CommandTable& table) {
  table.add("get_aram_buff", host::Runs::Task, [](const host::Args& args) -> host::Reply {
    VORN_TRY(champion_id, args.i64("championId"));
    VORN_TRY(state, args.state<AramState>("aram"));
    // With no table in memory, this call reads the cache file or fetches from the server, so it
    // may take as long as a request. A load that fails ends as null too, just like a champion
    // without an entry.
    auto buff = state->buff_for(champion_id);
    if (!buff) return host::reply_null();
    return host::reply_json(nlohmann::ordered_json(*buff));
  });
  table.add("refresh_aram_buffs", host::Runs::Task, [](const host::Args& args) -> host::Reply {
    VORN_TRY(state, args.state<AramState>("aram"));
    return host::reply_from(state->refresh());
  });
}

void register_aram_state(host::App& app) {
  // source_from_env is handed over uncalled; refresh() runs it every time, so a missing setting
  // fails that refresh and not the registration.
  app.states().manage(std::make_shared<AramState>(app.data_dir(), app.clock(), source_from_env,
                                                  app.runtime().stop_token()));
}

void spawn_startup_refresh(host::App& app) {
  auto state = app.states().try_get<AramState>();
  // Without a registered state no refresh starts, so register_aram_state has to run first.
  if (!state) return;
  app.runtime().spawn([state] {
    try {
      (void)state->refresh();
    } catch (...) {
      // The start-up refresh drops its result, failures included.
    }
  });
}

}  // namespace vorn::modes::aram::shared::balance
