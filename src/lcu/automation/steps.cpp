// The steps of the automation loop outside the pick order: reconnect, ready
// check, and the incoming pick-order swaps and champion trades.
#include <algorithm>
#include <string>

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

namespace {

// One kind of offer: the session list it is read from, its two accept paths
// (before the id, after it "/accept") and where its state lives.
struct OfferKind {
  std::string_view list;
  std::string_view current_prefix;
  std::string_view older_prefix;
  OfferIds AutomationFlags::*ids;
  AcceptPath AcceptPaths::*path;
};

constexpr OfferKind kSwaps{"pickOrderSwaps", "/lol-champ-select/v1/session/pick-order-swaps/",
                           "/lol-champ-select/v1/session/swaps/", &AutomationFlags::swaps,
                           &AcceptPaths::swaps};
constexpr OfferKind kTrades{"trades", "/lol-champ-select/v1/session/champion-swaps/",
                            "/lol-champ-select/v1/session/trades/", &AutomationFlags::trades,
                            &AcceptPaths::trades};

bool is_not_found(const std::expected<void, client::LcuError>& r) {
  return !r && r.error().kind() == client::LcuError::Kind::HttpStatus && r.error().status() == 404;
}
// The client answered: a 2xx, or a status other than 404 (the path is served,
// the accept refused). A time-out or a lost connection says nothing.
bool answered(const std::expected<void, client::LcuError>& r) {
  return r || (r.error().kind() == client::LcuError::Kind::HttpStatus && !is_not_found(r));
}

// Sends the accept of `id` on the path the client takes, learning it on the
// first answer: the current path first, the older one after its 404.
bool send_accept(const StepContext& ctx, const OfferKind& kind, std::int64_t id) {
  AcceptPaths unkept;  // a context without the connection's paths learns for this call only
  AcceptPaths* paths = ctx.accept_paths ? ctx.accept_paths : &unkept;
  AcceptPath& known = paths->*kind.path;
  const std::string tail = std::to_string(id) + "/accept";
  for (AcceptPath candidate : {AcceptPath::Current, AcceptPath::Older}) {
    if (known != AcceptPath::Unknown && known != candidate) continue;
    const auto prefix = candidate == AcceptPath::Current ? kind.current_prefix : kind.older_prefix;
    auto result = ctx.client.post(std::string(prefix) + tail);
    if (answered(result)) known = candidate;
    if (!is_not_found(result) || known != AcceptPath::Unknown) return result.has_value();
  }
  return false;
}

void accept_offers(const StepContext& ctx, const nlohmann::json& session, const OfferKind& kind) {
  const nlohmann::json* list = member(session, kind.list);
  if (!list || !list->is_array()) return;
  for (const auto& item : *list) {
    if (as_text(member(item, "state")) != "RECEIVED") continue;
    auto id = as_i64(member(item, "id"));
    if (!id) continue;
    const auto now = ctx.clock.steady_now();
    const bool due = ctx.state.read([&](const AutomationFlags& f) {
      const OfferIds& ids = f.*kind.ids;
      if (ids.handled.contains(*id)) return false;
      auto sent = ids.last_sent.find(*id);
      return sent == ids.last_sent.end() || now - sent->second >= kOfferRetryGap;
    });
    if (!due) continue;
    ctx.state.write([&](AutomationFlags& f) { (f.*kind.ids).last_sent[*id] = now; });
    if (send_accept(ctx, kind, *id))
      ctx.state.write([&](AutomationFlags& f) {
        OfferIds& ids = f.*kind.ids;
        ids.handled.insert(*id);
        ids.last_sent.erase(*id);
      });
  }
}

}  // namespace

void accept_swaps_and_trades(const StepContext& ctx, const nlohmann::json& session) {
  if (ctx.settings.auto_accept_ceil_swap) accept_offers(ctx, session, kSwaps);
  if (ctx.settings.auto_accept_champ_trade) accept_offers(ctx, session, kTrades);
}

}  // namespace vorn::lcu::automation
