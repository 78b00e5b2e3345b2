#include "lcu/ranked_rift.h"

#include "lcu/ranked_rift/loadout.h"
#include "lcu/ranked_rift/tiers.h"
#include "lcu/runtime.h"
#include "lcu/state.h"

namespace vorn::lcu::ranked_rift {
namespace {

RankedCall ranked_call(const host::Args& args) {
  auto site = stats_site_from_env();
  site.stop = args.app().runtime().stop_token();
  return RankedCall{args.app().data_dir(), args.app().clock(), std::move(site)};
}

host::Reply loadout_reply(const host::Args& args) {
  VORN_TRY(champion_id, args.optional_i64("championId"));
  VORN_TRY(champion_key, args.optional_text("championKey"));
  VORN_TRY(preview_position, args.optional_text("previewPosition"));
  VORN_TRY(lcu, args.state<state::LcuState>("lcu"));
  VORN_TRY(runtime, args.state<runtime::LcuRuntime>("runtime"));
  return get_ranked_rift_loadout(ranked_call(args), *lcu, *runtime,
                                 LoadoutArgs{champion_id, champion_key, preview_position});
}

host::Reply tiers_reply(const host::Args& args) {
  VORN_TRY(list, get_ranked_rift_tiers(ranked_call(args)));
  return host::reply_json(vorn::json::write(list));
}

}  // namespace

void register_ranked_rift_commands(host::CommandTable& table) {
  table.add("get_ranked_rift_loadout", host::Runs::Task, loadout_reply);
  table.add("get_ranked_rift_tiers", host::Runs::Task, tiers_reply);
}

}  // namespace vorn::lcu::ranked_rift
