// The steps of the automation loop outside the pick order: reconnect, ready
// check, and the incoming pick-order swaps and champion trades.
#include <algorithm>

#include "json/lenient.h"
#include "lcu/automation.h"

namespace vorn::lcu::automation {

using vorn::json::as_i64;
using vorn::json::as_text;
using vorn::json::member;

void reconnect(const StepContext& ctx) {
  if (ctx.state.read([](const AutomationFlags& f) { return f.reconnect_done; })) return;
  ctx.state.write([](AutomationFlags& f) { f.reconnect_done = true; });
  (void)ctx.client.post("/lol-gameflow/v1/reconnect");
}

void handle_ready_check(const StepContext& ctx) {
  if (!ctx.settings.auto_accept) return;
  bool claimed = ctx.state.write([](AutomationFlags& f) {
    if (f.ready_check_busy) return false;
    f.ready_check_busy = true;
    return true;
  });
  if (!claimed) return;
  // Cleared on every path from here, exceptions included.
  struct Release {
    AutomationState& state;
    ~Release() {
      state.write([](AutomationFlags& f) { f.ready_check_busy = false; });
    }
  } release{ctx.state};

  auto delay = std::min(ctx.settings.auto_accept_delay, kMaxAcceptDelaySeconds);
  if (delay > 0 && !ctx.wait(std::chrono::seconds(delay))) return;

  // The ready check may have ended or moved to another client during the wait.
  auto snapshot = ctx.runtime.snapshot();
  if (!snapshot || snapshot->session_key != ctx.connection_key || snapshot->phase != "ReadyCheck")
    return;
  auto answer = ctx.client.get_json("/lol-matchmaking/v1/ready-check");
  if (!answer) return;
  // Only an explicit decline is respected; anything else (also an accept
  // already given) is answered with an accept.
  if (as_text(member(*answer, "playerResponse")) == "Declined") return;
  (void)ctx.client.post("/lol-matchmaking/v1/ready-check/accept");
}

void accept_swaps_and_trades(const StepContext& ctx, const nlohmann::json& session) {
  auto accept_all = [&](std::string_view key) {
    const nlohmann::json* list = member(session, key);
    if (!list || !list->is_array()) return;
    for (const auto& item : *list) {
      if (as_text(member(item, "state")) != "RECEIVED") continue;
      auto id = as_i64(member(item, "id"));
      if (!id) continue;
      if (ctx.state.read(
              [&](const AutomationFlags& f) { return f.handled_trade_ids.contains(*id); }))
        continue;
      auto done =
          ctx.client.post("/lol-champ-select/v1/session/trades/" + std::to_string(*id) + "/accept");
      if (done) ctx.state.write([&](AutomationFlags& f) { f.handled_trade_ids.insert(*id); });
    }
  };
  if (ctx.settings.auto_accept_ceil_swap) accept_all("pickOrderSwaps");
  if (ctx.settings.auto_accept_champ_trade) accept_all("trades");
}

}  // namespace vorn::lcu::automation
