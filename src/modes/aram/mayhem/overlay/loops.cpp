/*
 * Turns the client's phase and the held key into shows and hides of the overlay. The context loop
 * works out the tracked champion and writes it with the active flag into the shared state; the
 * hotkey loop writes whether the key is held. Each loop makes its decision under the state's lock,
 * copies out what it needs and calls the actions after letting go. A champion that becomes tracked
 * also starts its recommendation task and wakes the hotkey loop, which otherwise sleeps without
 * polling.
 */
#include "modes/aram/mayhem/overlay/loops.h"

#include <exception>
#include <utility>

#include "json/lenient.h"
#include "logging/failure_log.h"
#include "logging/log.h"
#include "modes/aram/mayhem/overlay/readers.h"

namespace vorn::modes::aram::mayhem::overlay {

namespace {

bool in_game(std::string_view phase) {
  return phase == "GameStart" || phase == "InProgress";
}

// Under the state's lock.
bool tracking(const MayhemOverlayState& state) {
  // During champion select the champion is set while active is still false, so the id alone has to
  // count as tracking.
  return state.active || state.champion_id != 0;
}

}  // namespace

bool still_wanted(MayhemOverlayState& state, const MayhemOverlayPayload& payload) {
  std::lock_guard lock(state.mutex);
  // The test for at least 1 keeps out a payload for champion 0, which would otherwise equal the 0
  // held while nothing is tracked.
  return state.hotkey_held && state.active && state.champion_id == payload.champion_id &&
         payload.champion_id >= 1;
}

// Without a store or a ranking entry the key and name keep their defaults; the id and the loading
// flag are set either way.
MayhemOverlayPayload loading_payload(RecommendationSource* store, std::int64_t champion) {
  MayhemOverlayPayload p;
  p.champion_id = champion;
  p.loading = true;
  if (store)
    if (auto entry = store->ranked_champion(champion)) {
      p.champion_key = entry->key;
      p.champion_name = entry->name;
    }
  return p;
}

ContextLoop::ContextLoop(std::shared_ptr<MayhemOverlayState> state,
                         std::unique_ptr<ContextSource> source,
                         std::shared_ptr<RecommendationSource> store, const util::Clock& clock,
                         OverlayActions actions)
    : state_(std::move(state)),
      source_(std::move(source)),
      store_(std::move(store)),
      clock_(clock),
      actions_(std::move(actions)),
      next_probe_(clock.steady_now()) {}

// Asks the client itself for the queue and champion. Both fields are assigned only at the end, so
// a failed request leaves the earlier values as they were.
void ContextLoop::probe() {
  auto session = source_->get_json("/lol-gameflow/v1/session");
  if (!session) {
    VORN_LOG_DEBUG("VORN", "mayhem overlay context probe failed: {}", session.error());
    return;
  }
  auto queue = gameflow_queue(*session);
  std::int64_t champion = 0;
  // The summoner is requested only for the Mayhem queue; another queue is stored with champion 0,
  // which the pass treats as not tracked.
  if (queue == kMayhemQueue) {
    auto summoner = source_->get_json("/lol-summoner/v1/current-summoner");
    if (!summoner) {
      VORN_LOG_DEBUG("VORN", "mayhem overlay context probe failed: {}", summoner.error());
      return;
    }
    auto id = vorn::json::as_i64(vorn::json::member(*summoner, "summonerId")).value_or(0);
    champion = game_champion(*session, id);
  }
  queue_id_ = queue;
  champion_id_ = champion;
}

void ContextLoop::update(const ClientView& view) {
  // In champion select the snapshot is taken over on each pass, so a swapped champion is seen
  // within one period.
  if (view.phase == "ChampSelect") {
    queue_id_ = view.queue_id;
    champion_id_ = view.champ_select ? champ_select_champion(*view.champ_select) : 0;
  } else if (in_game(view.phase)) {
    // A queue and champion carried over from champion select, or found by an earlier probe, are
    // kept for the whole game without further requests.
    if (queue_id_ && champion_id_ >= 1) return;
    if (clock_.steady_now() < next_probe_) return;
    probe();
    // Counted from the probe's return, failed or not: requests that take 3 s put the next probe at
    // least 5 s after the start of this one.
    next_probe_ = clock_.steady_now() + kProbeSpacing;
  } else {
    queue_id_.reset();
    champion_id_ = 0;
  }
}

void ContextLoop::pass() {
  util::run_guarded(periodic(), [this] { unguarded_pass(); });
}

// A failed context pass keeps its own text.
util::PeriodicLoop ContextLoop::periodic() {
  return {.name = "mayhem-overlay-context",
          .first_delay = kContextPeriod,
          .period = kContextPeriod,
          .idle_wait = [this](std::stop_token stop) { return wait_while_idle(stop); },
          .log_failure =
              [](const std::exception* e) {
                logging::log_failure(logging::Level::Error, "VORN",
                                     "mayhem overlay context pass failed", e);
              }};
}

// One pass: read the snapshot, update the queue and champion, write them to the shared state, then
// act on what changed. Shows come from changes, not from the state itself, so a steady game with
// the key held causes no repeated shows.
void ContextLoop::unguarded_pass() {
  // Cleared first, so a pass that throws leaves the loop running at its period instead of blocking
  // for a snapshot.
  idle_ = false;
  auto snapshot = source_->snapshot();
  const bool none = !snapshot;
  // A missing snapshot becomes a view with phase "None", which resets the queue and champion and
  // so leads to the hide below.
  auto view = std::move(snapshot).value_or(ClientView{});
  update(view);
  // An empty queue compares unequal to kMayhemQueue, so an unknown queue is not tracked.
  bool tracked = queue_id_ == kMayhemQueue && champion_id_ >= 1;
  bool active = tracked && in_game(view.phase);
  std::int64_t current = tracked ? champion_id_ : 0;

  bool show_game = false, show_swap = false, hide_now = false, started = false;
  std::int64_t old_champion = 0;
  std::optional<MayhemOverlayPayload> stored;
  {
    std::lock_guard lock(state_->mutex);
    const bool was_tracking = tracking(*state_);
    const bool was_active = state_->active;
    old_champion = state_->champion_id;
    state_->active = active;
    state_->champion_id = current;
    // The stored payload belongs to the former champion. It has to go before the copy below, or a
    // game start could show the wrong champion's augments.
    if (current != old_champion) state_->last_payload.reset();
    const bool held = state_->hotkey_held;
    stored = state_->last_payload;
    // Covers a key already held when the game becomes active: the hotkey loop acts only on key
    // changes and would send no show for it.
    show_game = active && !was_active && held;
    show_swap = active && held && current != old_champion && current >= 1;
    // Taking and clearing the flag in one step means one hide per shown overlay, whichever loop
    // gets there first.
    hide_now = !active && std::exchange(state_->shown, false);
    if (show_game || show_swap) state_->shown = true;
    started = !was_tracking && tracking(*state_);
  }
  // The new state was written under the lock, so the waiting hotkey loop cannot miss it; notifying
  // after the unlock lets it take the lock at once.
  if (started) state_->tracking_started.notify_all();

  if (hide_now)
    actions_.hide();
  else if (show_game)
    actions_.show(stored ? std::move(*stored) : loading_payload(store_.get(), current));

  // The task starts with or without the key held, and already in champion select, so the
  // recommendations can be ready before the first press.
  if (current != old_champion && current >= 1) {
    if (show_swap) actions_.show(loading_payload(store_.get(), current));
    std::optional<RankedChampion> entry;
    if (store_) entry = store_->ranked_champion(current);
    actions_.start_task(current, std::move(entry));
  }
  // Set last, once any hide has been sent: only a completed pass without a snapshot lets the loop
  // block.
  idle_ = none;
}

bool ContextLoop::wait_while_idle(std::stop_token stop) {
  if (!idle_) return !stop.stop_requested();
  return source_->wait_for_snapshot(stop);
}

HotkeyLoop::HotkeyLoop(std::shared_ptr<MayhemOverlayState> state,
                       std::shared_ptr<RecommendationSource> store,
                       std::unique_ptr<platform::KeyState> key, OverlayActions actions)
    : state_(std::move(state)),
      store_(std::move(store)),
      key_(std::move(key)),
      actions_(std::move(actions)) {}

void HotkeyLoop::poll() {
  util::run_guarded(periodic(), [this] { unguarded_poll(); });
}

// A failed hotkey poll keeps its own text.
util::PeriodicLoop HotkeyLoop::periodic() {
  return {.name = "mayhem-overlay-hotkey",
          .first_delay = kHotkeyPeriod,
          .period = kHotkeyPeriod,
          .idle_wait = [this](std::stop_token stop) { return wait_while_idle(stop); },
          .log_failure =
              [](const std::exception* e) {
                logging::log_failure(logging::Level::Error, "VORN",
                                     "mayhem overlay hotkey poll failed", e);
              }};
}

void HotkeyLoop::unguarded_poll() {
  bool tracked = false;
  {
    std::lock_guard lock(state_->mutex);
    tracked = tracking(*state_);
  }
  // Outside an ARAM Mayhem champion select or game there is nothing to show: the keyboard
  // is not read, so an idle program makes no X request 60 times a second.
  bool held = tracked && key_ && key_->grave_held();
  // Only a change goes further: a key held for 100 polls gives one show, and its release one hide.
  // Losing the tracked champion reads as a release, which clears hotkey_held too.
  if (held == last_held_) return;
  last_held_ = held;
  bool show = false, hide_now = false;
  std::int64_t champion = 0;
  std::optional<MayhemOverlayPayload> stored;
  {
    // The lock was free while the key was read, so active is read afresh here together with the
    // champion and payload.
    std::lock_guard lock(state_->mutex);
    state_->hotkey_held = held;
    if (held && state_->active) {
      show = true;
      state_->shown = true;
      stored = state_->last_payload;
      champion = state_->champion_id;
    } else {
      // Also reached by a press in champion select: hotkey_held is recorded for the context loop,
      // and with nothing shown no hide is sent.
      hide_now = std::exchange(state_->shown, false);
    }
  }
  // A press before the recommendation task has stored its payload shows the loading one instead.
  if (show)
    actions_.show(stored ? std::move(*stored) : loading_payload(store_.get(), champion));
  else if (hide_now)
    actions_.hide();
}

bool HotkeyLoop::wait_while_idle(std::stop_token stop) {
  std::unique_lock lock(state_->mutex);
  // A key still taken as held is let go by the next poll first.
  if (!last_held_) state_->tracking_started.wait(lock, stop, [this] { return tracking(*state_); });
  return !stop.stop_requested();
}

}  // namespace vorn::modes::aram::mayhem::overlay
