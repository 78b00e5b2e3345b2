/*
 * Connects four command names to the ranked build functions. The handlers read the arguments and
 * shared states they need, build a fresh RankedCall and pass both on; the first argument or state
 * that cannot be had ends the command with its error.
 */
#include "lcu/ranked_rift.h"

#include "lcu/ranked_rift/apply.h"
#include "lcu/ranked_rift/loadout.h"
#include "lcu/ranked_rift/tiers.h"
#include "lcu/runtime.h"
#include "lcu/state.h"

namespace vorn::lcu::ranked_rift {
namespace {

// The site settings carry the runtime's stop token, so work on the stats site can notice a request
// to stop.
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

// Uses neither the League state nor any argument. The list is turned into JSON here, while the
// other handlers return what their function gives.
host::Reply tiers_reply(const host::Args& args) {
  VORN_TRY(list, get_ranked_rift_tiers(ranked_call(args)));
  return host::reply_json(vorn::json::write(list));
}

// The arguments both apply commands take; `with_index` for the rune command.
Result<ApplyArgs> apply_args(const host::Args& args, bool with_index) {
  ApplyArgs out;
  VORN_TRY(champion_id, args.i64("championId"));
  VORN_TRY(champion_name, args.text("championName"));
  VORN_TRY(champion_key, args.text("championKey"));
  out.champion_id = champion_id;
  out.champion_name = std::move(champion_name);
  out.champion_key = std::move(champion_key);
  // The index is read only for runes; the item command leaves it at 0, so its callers need not
  // send one.
  if (with_index) {
    VORN_TRY(index, args.u64("recommendationIndex"));
    out.recommendation_index = index;
  }
  return out;
}

// Apply is the command's own function, fixed at compile time, so both commands share one order:
// arguments, states, then the call.
template <auto Apply>
host::Reply apply_reply(const host::Args& args, bool with_index) {
  VORN_TRY(a, apply_args(args, with_index));
  VORN_TRY(lcu, args.state<state::LcuState>("lcu"));
  VORN_TRY(runtime, args.state<runtime::LcuRuntime>("runtime"));
  return Apply(ranked_call(args), *lcu, *runtime, a);
}

}  // namespace

void register_ranked_rift_commands(host::CommandTable& table) {
  table.add("get_ranked_rift_loadout", host::Runs::Task, loadout_reply);
  table.add("get_ranked_rift_tiers", host::Runs::Task, tiers_reply);
  table.add("apply_ranked_rift_runes", host::Runs::Task, [](const host::Args& args) {
    return apply_reply<apply_ranked_rift_runes>(args, true);
  });
  table.add("apply_ranked_rift_items", host::Runs::Task, [](const host::Args& args) {
    return apply_reply<apply_ranked_rift_items>(args, false);
  });
}

}  // namespace vorn::lcu::ranked_rift
