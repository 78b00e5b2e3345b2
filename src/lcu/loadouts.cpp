/*
 * Connects the page's loadout commands to the functions that do the work. Each handler reads its
 * arguments, fetches the shared states it needs, calls one loadout function and turns the outcome
 * into a reply. The first argument or state that fails ends the handler, so nothing is applied
 * from an incomplete call.
 */
#include "lcu/loadouts.h"

#include "lcu/loadouts/apply.h"
#include "lcu/loadouts/mode_loadout.h"
#include "lcu/runtime.h"
#include "lcu/state.h"

namespace vorn::lcu::loadouts {
namespace {

using runtime::LcuRuntime;
using state::LcuState;

// Only the mode is required; champion id, key and position may be missing and are passed on as
// empty optionals.
host::Reply get_mode_loadout_reply(const host::Args& args) {
  ModeLoadoutArgs a;
  VORN_TRY(mode, args.text("mode"));
  VORN_TRY(champion_id, args.optional_i64("championId"));
  VORN_TRY(champion_key, args.optional_text("championKey"));
  VORN_TRY(position, args.optional_text("position"));
  a.mode = std::move(mode);
  a.champion_id = champion_id;
  a.champion_key = std::move(champion_key);
  a.position = std::move(position);
  VORN_TRY(lcu, args.state<LcuState>("lcu"));
  VORN_TRY(runtime, args.state<LcuRuntime>("runtime"));
  VORN_TRY(loadout, get_mode_loadout(args.app(), *lcu, *runtime, a));
  return host::reply_json(json::write(loadout));
}

// Shared ending of both apply commands: an error is passed on as the reply's error, a result is
// moved out and written as JSON.
host::Reply apply_result_reply(Result<ApplyResult> result) {
  VORN_TRY(applied, std::move(result));
  return std::move(applied).to_json();
}

// Unlike the reading command, this one requires all its arguments, the position included.
host::Reply apply_mode_runes_reply(const host::Args& args) {
  VORN_TRY(mode, args.text("mode"));
  VORN_TRY(champion_id, args.i64("championId"));
  VORN_TRY(champion_name, args.text("championName"));
  VORN_TRY(position, args.text("position"));
  VORN_TRY(index, args.u64("recommendationIndex"));
  VORN_TRY(lcu, args.state<LcuState>("lcu"));
  return apply_result_reply(
      apply_mode_runes(*lcu, ApplyRunesArgs{std::move(mode), champion_id, std::move(champion_name),
                                            std::move(position), index}));
}

// Also passes the app on, which the rune command does not need.
host::Reply apply_rift_item_set_reply(const host::Args& args) {
  VORN_TRY(champion_id, args.i64("championId"));
  VORN_TRY(champion_name, args.text("championName"));
  VORN_TRY(champion_key, args.text("championKey"));
  VORN_TRY(position, args.text("position"));
  VORN_TRY(lcu, args.state<LcuState>("lcu"));
  return apply_result_reply(
      apply_rift_item_set(args.app(), *lcu,
                          ApplyItemSetArgs{champion_id, std::move(champion_name),
                                           std::move(champion_key), std::move(position)}));
}

}  // namespace

// The handlers run as tasks. The names are what callers use to reach them, so renaming one here
// breaks its callers.
void register_loadouts_commands(host::CommandTable& table) {
  table.add("get_mode_loadout", host::Runs::Task, get_mode_loadout_reply);
  table.add("apply_mode_runes", host::Runs::Task, apply_mode_runes_reply);
  table.add("apply_rift_item_set", host::Runs::Task, apply_rift_item_set_reply);
}

}  // namespace vorn::lcu::loadouts
