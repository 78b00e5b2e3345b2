// get_mayhem_bench and set_mayhem_swap_target. Neither sends a request to the
// League client: both answer from the runtime snapshot, the swap record and
// the settings, so the page may poll get_mayhem_bench many times a second.
#include <algorithm>

#include "lcu/automation/session.h"
#include "lcu/config.h"
#include "lcu/runtime.h"
#include "modes/aram/shared/bench_swap.h"
#include "util/result.h"

namespace vorn::modes::aram::shared::bench_swap {
namespace {

using nlohmann::ordered_json;

// This is longer than the loop's kMaxSnapshotAge of 2 s: with a snapshot 2.5 s old the view still
// shows the bench, while the loop sends no swap requests.
constexpr std::chrono::seconds kViewFreshness{3};
constexpr std::int64_t kMaxChampionId = 100000;

ordered_json bench_view(const SwapRecord& record,
                        const std::optional<lcu::runtime::RuntimeSnapshot>& snapshot,
                        util::Clock::SteadyTime now) {
  ordered_json view;
  // Phase and queue are shown from a snapshot of any age; only the values below depend on
  // freshness.
  view["phase"] = snapshot ? snapshot->phase : std::string("None");
  view["queueId"] =
      snapshot && snapshot->queue_id ? ordered_json(*snapshot->queue_id) : ordered_json(nullptr);
  const bool fresh = snapshot && now - snapshot->updated_at <= kViewFreshness;
  const bool active =
      fresh && snapshot->phase == "ChampSelect" && is_aram_queue(snapshot->queue_id);
  // This points into `snapshot`, so the session is read without a copy and must not be used beyond
  // this call.
  const nlohmann::json* session =
      fresh && snapshot->champ_select ? &*snapshot->champ_select : nullptr;
  // The bench fields need an ARAM champion select, whereas the timer below is filled from any
  // fresh session, whatever the queue.
  const bool bench = active && session;
  view["active"] = active;
  view["benchEnabled"] = bench && bench_enabled(*session);
  view["championIds"] = bench ? ordered_json(bench_champion_ids(*session)) : ordered_json::array();
  view["localChampionId"] = bench ? local_champion(*session) : 0;
  std::string timer_phase;
  std::int64_t time_left = 0;
  if (session) {
    if (const auto* p = lcu::automation::at_path(*session, {"timer", "phase"}); p && p->is_string())
      timer_phase = p->get<std::string>();
    // The time is passed on as the snapshot has it, without subtracting the snapshot's age.
    time_left = lcu::automation::int_at(*session, {"timer", "adjustedTimeLeftInPhase"}).value_or(0);
  }
  view["timerPhase"] = timer_phase;
  view["timeLeftMs"] = time_left;
  view["swapStatus"] = record.status;
  view["targetChampionId"] = record.target_champion_id;
  view["activeTargetId"] = record.active_target_id;
  view["attemptCount"] = record.attempt_count;
  view["retryIntervalMs"] = record.retry_interval_ms;
  view["lastError"] = record.last_error;
  return view;
}

// Stores the settings with autoMayhemBenchSwap set to `on`.
Result<void> store_swap_setting(lcu::config::ConfigState& config, bool on) {
  // Starting from the current settings carries all the other values over unchanged.
  auto next = config.aux_config();
  next.auto_mayhem_bench_swap = on;
  return config.update_aux_config(std::move(next));
}

host::Reply set_target_command(const host::Args& args) {
  auto champion = args.i64("championId");
  if (!champion) return host::reply_error(champion.error());
  auto runtime = args.state<lcu::runtime::LcuRuntime>("runtime");
  if (!runtime) return host::reply_error(runtime.error());
  auto swap = args.state<MayhemSwapState>("swap");
  if (!swap) return host::reply_error(swap.error());
  auto config = args.state<lcu::config::ConfigState>("config");
  if (!config) return host::reply_error(config.error());

  // Zero cancels the reservation. It is handled before the snapshot is looked at, so cancelling
  // also works outside champion select or without a client. If storing the setting fails, the
  // target stays as it was.
  if (*champion == 0) {
    if (auto stored = store_swap_setting(**config, false); !stored)
      return host::reply_error(stored.error());
    clear_target(**swap);
    return host::reply_null();
  }
  // Zero has already returned, so the accepted range is 1 to 100000.
  if (*champion < 0 || *champion > kMaxChampionId)
    return host::reply_error("invalid champion target");
  // The checks below and the key all use this one snapshot, so they describe the same moment even
  // if the runtime stores a newer one meanwhile.
  auto snapshot = (*runtime)->snapshot();
  if (!snapshot) return host::reply_error("League client runtime is unavailable");
  if (snapshot->phase != "ChampSelect" || !is_aram_queue(snapshot->queue_id))
    return host::reply_error("ARAM champion select is not active");
  if (!snapshot->champ_select) return host::reply_error("champion select session is unavailable");
  const nlohmann::json& session = *snapshot->champ_select;
  if (local_champion(session) == *champion)
    return host::reply_error("当前持有的英雄不能设为交换目标");
  auto bench = bench_champion_ids(session);
  // A session without a readable bench list gives an empty vector, so the target is refused here
  // as well.
  if (std::find(bench.begin(), bench.end(), *champion) == bench.end())
    return host::reply_error("该英雄已不在候选席中");
  // The key is made from the same two parts as in the loop's round. A different text would make
  // the loop's enter_session start a fresh record and lose the target.
  const std::string key = session_key(snapshot->session_key, session);
  // The setting is stored before the target because the loop reports a target as disabled while
  // the setting is off. A failed store returns with the swap record untouched.
  if (auto stored = store_swap_setting(**config, true); !stored)
    return host::reply_error(stored.error());
  (void)enter_session(**swap, key);
  set_target(**swap, key, *champion);
  return host::reply_null();
}

}  // namespace

void register_bench_swap_commands(host::CommandTable& table) {
  table.add("get_mayhem_bench", host::Runs::Task, [](const host::Args& args) -> host::Reply {
    auto runtime = args.state<lcu::runtime::LcuRuntime>("runtime");
    if (!runtime) return host::reply_error(runtime.error());
    auto swap = args.state<MayhemSwapState>("swap");
    if (!swap) return host::reply_error(swap.error());
    // The copy releases the record's lock at once, so building the view does not hold up the
    // loop's reports. Record and snapshot are taken one after the other and may differ by a
    // moment.
    auto record = (*swap)->copy();
    return host::reply_json(
        bench_view(record, (*runtime)->snapshot(), args.app().clock().steady_now()));
  });
  table.add("set_mayhem_swap_target", host::Runs::Task, set_target_command);
}

}  // namespace vorn::modes::aram::shared::bench_swap
