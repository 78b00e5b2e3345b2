/*
 * Wires the overlay to the running app: a context loop, a hotkey loop and the recommendation
 * tasks, which share one MayhemOverlayState and one store. LcuContextSource gives the context loop
 * its view of the League client, and actions_for packs showing, hiding and task starting into
 * callbacks that both loops receive. The store is looked up once in spawn_tasks, so it has to be
 * registered before that call.
 */
#include "lcu/runtime.h"
#include "lcu/state.h"
#include "modes/aram/mayhem/overlay.h"
#include "modes/aram/mayhem/overlay/loops.h"
#include "modes/aram/mayhem/recommendations/state.h"
#include "util/periodic_loop.h"
#include "util/result.h"
#include "util/runtime.h"

namespace vorn::modes::aram::mayhem::overlay {

namespace {

// Either pointer may be null, as both come from try_get, so each method tests the one it uses.
class LcuContextSource final : public ContextSource {
 public:
  LcuContextSource(std::shared_ptr<lcu::runtime::LcuRuntime> runtime,
                   std::shared_ptr<lcu::state::LcuState> state)
      : runtime_(std::move(runtime)), state_(std::move(state)) {}

  // No runtime and no snapshot look the same to the caller: both give none.
  std::optional<ClientView> snapshot() override {
    if (!runtime_) return std::nullopt;
    auto snap = runtime_->snapshot();
    if (!snap) return std::nullopt;
    return ClientView{snap->phase, snap->queue_id, snap->champ_select};
  }

  // Asks the state for its client on each call instead of keeping one, and flattens a failure of
  // either step to its text.
  Result<nlohmann::json> get_json(std::string_view path) override {
    if (!state_) return std::unexpected(std::string("[disconnected] LCU is not connected"));
    auto client = state_->client();
    if (!client) return std::unexpected(client.error().text());
    auto answer = client->get_json(path);
    if (!answer) return std::unexpected(answer.error().text());
    return std::move(*answer);
  }

  bool wait_for_snapshot(std::stop_token stop) override {
    // Without a runtime there is nothing to wait for: this returns at once, with true unless a
    // stop was requested.
    if (!runtime_) return !stop.stop_requested();
    return runtime_->wait_for_snapshot(stop);
  }

 private:
  std::shared_ptr<lcu::runtime::LcuRuntime> runtime_;
  std::shared_ptr<lcu::state::LcuState> state_;
};

OverlayActions actions_for(const host::App& app, std::shared_ptr<MayhemOverlayState> state,
                           std::shared_ptr<RecommendationSource> store) {
  // The callbacks keep the app's bare address, so the app must outlive every copy of them,
  // including those held by running tasks; state and store are kept alive by shared ownership.
  const host::App* a = &app;
  OverlayActions actions;
  actions.show = [a, state](MayhemOverlayPayload payload) {
    show_payload(*a, std::move(payload),
                 [state](const MayhemOverlayPayload& p) { return still_wanted(*state, p); });
  };
  actions.hide = [a] { hide(*a); };
  // Takes its own copy of show, because the local actions object is gone once this function has
  // returned.
  actions.start_task = [a, state, store, show = actions.show](std::int64_t champion,
                                                              std::optional<RankedChampion> entry) {
    // The task owns its copies of the champion and the entry, so it may run after start_task has
    // returned.
    a->runtime().spawn([state, store, show, champion, entry = std::move(entry)] {
      recommendation_task(store, state, champion, entry, show);
    });
  };
  return actions;
}

}  // namespace

std::unique_ptr<ContextSource> lcu_context_source(const host::App& app) {
  return std::make_unique<LcuContextSource>(app.states().try_get<lcu::runtime::LcuRuntime>(),
                                            app.states().try_get<lcu::state::LcuState>());
}

void spawn_tasks(host::App& app) {
  auto state = std::make_shared<MayhemOverlayState>();
  // A test's own source, else the Mayhem store registered before the loops start.
  auto store = app.states().try_get<RecommendationSource>();
  if (!store)
    store = store_source(app.states().try_get<recommendations::MayhemRecommendationState>());
  auto platform = platform_of(app);
  auto actions = actions_for(app, state, store);

  auto context =
      std::make_shared<ContextLoop>(state, lcu_context_source(app), store, app.clock(), actions);
  util::spawn_periodic_loop(app.runtime(), "mayhem-overlay-context", [context](std::stop_token) {
    // Both the periodic part and the pass work on the same ContextLoop, which the captured pointer
    // keeps alive.
    return util::LoopParts{context->periodic(), [context](std::stop_token) {
                             context->unguarded_pass();
                             return std::chrono::nanoseconds(kContextPeriod);
                           }};
  });

  // Only the opener is taken here and it is called inside the hotkey loop's factory; without a
  // platform or an opener the loop gets a null key state.
  auto open_key = platform ? platform->open_key_state : nullptr;
  util::spawn_periodic_loop(
      app.runtime(), "mayhem-overlay-hotkey", [state, store, open_key, actions](std::stop_token) {
        // The key state opens its X connection on this thread, which alone uses it.
        auto hotkey =
            std::make_shared<HotkeyLoop>(state, store, open_key ? open_key() : nullptr, actions);
        return util::LoopParts{hotkey->periodic(), [hotkey](std::stop_token) {
                                 hotkey->unguarded_poll();
                                 return std::chrono::nanoseconds(kHotkeyPeriod);
                               }};
      });
}

}  // namespace vorn::modes::aram::mayhem::overlay
