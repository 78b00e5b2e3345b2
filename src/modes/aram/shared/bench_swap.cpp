/*
 * Changes the shared swap record in single locked steps and reads the champion-select JSON
 * tolerantly, with a default for what is absent or of the wrong type. A loop round calls
 * enter_session, takes the target from the returned copy, and passes the same key and target to
 * update_status when it reports. The loop and the command that sets a target both build the key
 * with session_key, since records are matched by its exact text.
 */
#include "modes/aram/shared/bench_swap.h"

#include <algorithm>

#include "json/lenient.h"
#include "lcu/automation/session.h"

namespace vorn::modes::aram::shared::bench_swap {

using lcu::automation::at_path;
using nlohmann::json;
using vorn::json::as_i64;
using vorn::json::member;

void reset(MayhemSwapState& state, std::string_view status) {
  state.write([&](SwapRecord& r) {
    r = SwapRecord{};
    r.status = std::string(status);
  });
}

SwapRecord enter_session(MayhemSwapState& state, const std::string& key) {
  return state.write([&](SwapRecord& r) {
    if (r.session_key != key) {
      r = SwapRecord{};
      r.session_key = key;
      // A default record says kWaitingForQueue, which no longer fits once a session exists.
      r.status = std::string(kDisabled);
    }
    return r;
  });
}

void update_status(MayhemSwapState& state, const std::string& key, std::int64_t target,
                   std::string_view status, std::int64_t active_target,
                   std::uint64_t retry_interval_ms, std::uint32_t attempt_count,
                   std::string_view error) {
  state.write([&](SwapRecord& r) {
    // The loop's request runs outside the lock. If it began with target 10 and the user picks 20
    // meanwhile, the report for 10 ends here and the armed record for 20 stays.
    if (r.session_key != key || r.target_champion_id != target) return;
    r.status = std::string(status);
    r.active_target_id = active_target;
    r.retry_interval_ms = retry_interval_ms;
    r.attempt_count = attempt_count;
    r.last_error = std::string(error);
  });
}

void set_target(MayhemSwapState& state, const std::string& key, std::int64_t champion_id) {
  state.write([&](SwapRecord& r) {
    r.session_key = key;
    r.target_champion_id = champion_id;
    r.active_target_id = champion_id;
    r.status = std::string(kArmed);
    r.last_error.clear();
    r.retry_interval_ms = 0;
    r.attempt_count = 0;
  });
}

void clear_target(MayhemSwapState& state) {
  state.write([](SwapRecord& r) {
    // The session key stays, so the next enter_session with that key keeps this cleared record.
    r.target_champion_id = 0;
    r.active_target_id = 0;
    r.status = std::string(kDisabled);
    r.last_error.clear();
    r.retry_interval_ms = 0;
    r.attempt_count = 0;
  });
}

std::string session_key(std::string_view runtime_session_key, const json& session) {
  return std::string(runtime_session_key) + ":" +
         std::to_string(as_i64(member(session, "gameId")).value_or(0));
}

std::int64_t local_champion(const json& session) {
  // A player without a cellId yields no value, which does not equal -1, so a missing own cell does
  // not match a player whose cell is missing too.
  std::int64_t cell = as_i64(member(session, "localPlayerCellId")).value_or(-1);
  const json* team = member(session, "myTeam");
  if (!team || !team->is_array()) return 0;
  for (const auto& player : *team) {
    if (as_i64(member(player, "cellId")) == cell)
      return as_i64(member(player, "championId")).value_or(0);
  }
  return 0;
}

bool bench_enabled(const json& session) {
  for (const json* v :
       {at_path(session, {"benchEnabled"}), at_path(session, {"benchState", "benchEnabled"}),
        at_path(session, {"championBench", "benchEnabled"})}) {
    // The first place that has the member decides, even with false or a non-boolean; later places
    // are not asked.
    if (v) return v->is_boolean() && v->get<bool>();
  }
  return false;
}

std::vector<std::int64_t> bench_champion_ids(const json& session) {
  auto first_present = [](std::initializer_list<const json*> values) -> const json* {
    for (const json* v : values)
      if (v) return v;
    return nullptr;
  };
  const json* source = first_present({at_path(session, {"benchChampions"}),
                                      at_path(session, {"benchState", "benchChampions"}),
                                      at_path(session, {"championBench", "benchChampions"})});
  // A first find that is not an array leads straight to the championIds lists: with a null
  // top-level benchChampions, benchState.benchChampions is not tried.
  if (!source || !source->is_array())
    source = first_present({at_path(session, {"benchState", "championIds"}),
                            at_path(session, {"championBench", "championIds"})});
  std::vector<std::int64_t> ids;
  if (!source || !source->is_array()) return ids;
  for (const auto& element : *source) {
    auto id = element.is_object() ? as_i64(member(element, "championId")) : as_i64(&element);
    // Order is kept while invalid, non-positive and repeated ids are dropped: [{"championId": 5},
    // 5, 0, 7] gives [5, 7].
    if (!id || *id <= 0 || std::find(ids.begin(), ids.end(), *id) != ids.end()) continue;
    ids.push_back(*id);
  }
  return ids;
}

bool is_aram_queue(std::optional<std::int64_t> queue_id) {
  // An empty queue_id equals neither number, so an unknown queue is not ARAM.
  return queue_id == kAramQueue || queue_id == kAramMayhemQueue;
}

}  // namespace vorn::modes::aram::shared::bench_swap
