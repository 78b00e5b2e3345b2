// The pick-order steps: ban, hover (declare) and lock-in. Each PATCH body is
// a std::map-ordered nlohmann::json, so its keys go out in ascending byte
// order ("championId", "completed", "type") without white space.
#include <algorithm>

#include "json/lenient.h"
#include "lcu/automation.h"
#include "lcu/automation/session.h"

namespace vorn::lcu::automation {

using nlohmann::json;
using vorn::json::as_i64;
using vorn::json::as_text;
using vorn::json::member;

namespace {

bool is_type(const json& action, std::string_view type) {
  return as_text(member(action, "type")) == type;
}
bool acts(const json& action, std::int64_t cell) {
  return as_i64(member(action, "actorCellId")) == cell;
}

}  // namespace

std::shared_ptr<const json> fresh_champ_select(const runtime::LcuRuntime& runtime,
                                               const std::string& connection_key) {
  auto snapshot = runtime.snapshot();
  if (!snapshot || snapshot->session_key != connection_key || snapshot->phase != "ChampSelect")
    return nullptr;
  return std::move(snapshot->champ_select);
}

bool patch_action(const client::LcuClient& client, std::int64_t action_id, const json& body) {
  return client
      .patch_json("/lol-champ-select/v1/session/actions/" + std::to_string(action_id), body)
      .has_value();
}

void auto_ban(const StepContext& ctx, const json& session) {
  if (!ctx.settings.auto_ban) return;
  if (ctx.state.read([](const AutomationFlags& f) { return f.ban_done; })) return;
  std::int64_t cell = local_cell(session);
  const json* action = find_action(session, false, [&](const json& a) {
    return acts(a, cell) && is_type(a, "ban") && is_true(member(a, "isInProgress"));
  });
  if (!action) return;
  auto action_id = as_i64(member(*action, "id"));
  if (!action_id) return;
  ctx.state.write([](AutomationFlags& f) { f.ban_done = true; });

  auto delay = std::min(ctx.settings.auto_ban_delay, kMaxBanDelaySeconds);
  if (delay > 0 && !ctx.wait(std::chrono::seconds(delay))) return;
  auto fresh = fresh_champ_select(ctx.runtime, ctx.connection_key);
  if (!fresh || !action_open(*fresh, *action_id, "ban")) return;
  cell = int_at(*fresh, {"localPlayerCellId"}).value_or(cell);

  auto candidates = candidate_list(ctx.settings, assigned_position(*fresh, cell), ActionKind::Ban);
  retain_allowed(candidates, collect_bans(*fresh));
  if (candidates.empty()) return;
  (void)patch_action(
      ctx.client, *action_id,
      json{{"championId", candidates.front()}, {"completed", true}, {"type", "ban"}});
}

void declare_pick(const StepContext& ctx, const json& session) {
  if (!ctx.settings.auto_pick) return;
  if (ctx.state.read([](const AutomationFlags& f) { return f.pick_declared; })) return;
  auto declared = [&] { ctx.state.write([](AutomationFlags& f) { f.pick_declared = true; }); };
  std::int64_t cell = local_cell(session);

  const json* team = member(session, "myTeam");
  if (!team || !team->is_array()) return;
  auto me = std::find_if(team->begin(), team->end(),
                         [&](const json& p) { return as_i64(member(p, "cellId")) == cell; });
  if (me == team->end()) return;
  if (auto champion = as_i64(member(*me, "championId")); champion && *champion != 0)
    return declared();
  // The player hovers a champion of their own: leave it, look again next pass.
  if (auto intent = as_i64(member(*me, "championPickIntent")); intent && *intent != 0) return;

  auto candidates =
      candidate_list(ctx.settings, assigned_position(session, cell), ActionKind::Pick);
  retain_allowed(candidates, collect_bans(session));
  if (candidates.empty()) return declared();

  // The later group holds the turn that counts when the player picks twice.
  const json* action = find_action(
      session, true, [&](const json& a) { return acts(a, cell) && is_type(a, "pick"); });
  if (!action) return;
  auto action_id = as_i64(member(*action, "id"));
  if (!action_id) return;
  if (patch_action(ctx.client, *action_id,
                   json{{"championId", candidates.front()}, {"type", "pick"}}))
    declared();
}

void auto_lock_in(const StepContext& ctx, const json& session) {
  if (!ctx.settings.auto_complete) return;
  if (ctx.state.read([](const AutomationFlags& f) { return f.lock_armed; })) return;
  std::int64_t cell = local_cell(session);
  const json* action = find_action(session, true, [&](const json& a) {
    return acts(a, cell) && is_type(a, "pick") && is_true(member(a, "isInProgress")) &&
           !is_true(member(a, "completed"));
  });
  if (!action) return;
  std::int64_t champion = as_i64(member(*action, "championId")).value_or(0);
  std::int64_t action_id = as_i64(member(*action, "id")).value_or(0);
  if (champion == 0 || action_id == 0) return;
  ctx.state.write([](AutomationFlags& f) { f.lock_armed = true; });

  // The session's time left was read when the runtime loop took it; the time
  // since then has already run off the phase's timer.
  using std::chrono::milliseconds;
  auto age =
      std::chrono::duration_cast<milliseconds>(ctx.clock.steady_now() - ctx.session_taken_at);
  // Clamped so that no timer value can overflow the arithmetic (a day is far
  // beyond any phase).
  auto left = milliseconds(std::clamp<std::int64_t>(time_left_ms(session), 0, 86'400'000)) -
              std::clamp(age, milliseconds(0), milliseconds(86'400'000));
  auto wait = std::max(left - kLockInMargin, milliseconds(0));
  if (wait > milliseconds(0) && !ctx.wait(wait)) return;

  if (!ctx.state.read([](const AutomationFlags& f) { return f.lock_armed; })) return;
  auto fresh = fresh_champ_select(ctx.runtime, ctx.connection_key);
  if (!fresh || !action_open(*fresh, action_id, "pick")) return;
  const json* now = find_action(
      *fresh, false, [&](const json& a) { return as_i64(member(a, "id")) == action_id; });
  if (now) {
    if (auto shown = as_i64(member(*now, "championId"))) champion = *shown;
  }
  // No champion on the action at the end of the wait: nothing to lock.
  if (champion <= 0) return;
  (void)patch_action(ctx.client, action_id,
                     json{{"championId", champion}, {"completed", true}, {"type", "pick"}});
}

}  // namespace vorn::lcu::automation
