#pragma once
// The overlay's two loops and its recommendation task, as passes that tests
// drive one at a time.
//
// MayhemOverlayState is shared by both loops, every recommendation task and
// the re-check of a show on the UI thread. Its lock is held for the few reads
// and writes of one step and never across a request, a file access or a
// window operation.
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "host/app.h"
#include "modes/aram/mayhem/overlay/payload.h"
#include "platform/key_state.h"
#include "util/clock.h"
#include "util/periodic_loop.h"
#include "util/result.h"

namespace vorn::modes::aram::mayhem::overlay {

inline constexpr std::chrono::milliseconds kContextPeriod{250};
inline constexpr std::chrono::seconds kProbeSpacing{2};
inline constexpr std::chrono::milliseconds kHotkeyPeriod{16};
inline constexpr std::int64_t kMayhemQueue = 2400;
inline constexpr std::size_t kMaxAugments = 24;
inline constexpr std::string_view kFailureMessage = "推荐数据暂时不可用";
inline constexpr std::string_view kNotInCatalog =
    "current champion is not in the recommendation catalog";

struct MayhemOverlayState {
  std::mutex mutex;
  // Notified when a champion or a game starts being tracked (champion_id or active set).
  std::condition_variable_any tracking_started;
  std::optional<MayhemOverlayPayload> last_payload;
  std::int64_t champion_id = 0;
  bool active = false;
  bool hotkey_held = false;
  // A show was asked since the last hide. Only then does a loop send a hide, so an idle
  // program posts nothing to the UI thread for the overlay that is hidden already.
  bool shown = false;
};

// The payload of a show is still to be shown: key held, a game active and the
// payload's champion still the tracked one.
bool still_wanted(MayhemOverlayState& state, const MayhemOverlayPayload& payload);

// What the context loop reads of the League client.
struct ClientView {
  std::string phase = "None";  // "None" without a snapshot
  std::optional<std::int64_t> queue_id;
  std::shared_ptr<const nlohmann::json> champ_select;  // shared with the snapshot
};
class ContextSource {
 public:
  virtual ~ContextSource() = default;
  // The runtime snapshot's phase, queue and champion-select session; none
  // without a snapshot.
  virtual std::optional<ClientView> snapshot() = 0;
  // GET of the connected client; the error is the client error's display text.
  virtual Result<nlohmann::json> get_json(std::string_view path) = 0;
  // Blocks while there is no snapshot; false when `stop` came first.
  virtual bool wait_for_snapshot(std::stop_token stop) = 0;
};
// The registered LcuRuntime and LcuState.
std::unique_ptr<ContextSource> lcu_context_source(const host::App& app);

// Where the loops send their shows and hides and start their tasks; the real
// one posts to the overlay window and spawns on the runtime.
struct OverlayActions {
  std::function<void(MayhemOverlayPayload)> show;  // re-checked where it is carried out
  std::function<void()> hide;
  // Starts the recommendation task for a champion with the ranking entry the
  // loop looked up (none when there was none).
  std::function<void(std::int64_t, std::optional<RankedChampion>)> start_task;
};

class ContextLoop {
 public:
  ContextLoop(std::shared_ptr<MayhemOverlayState> state, std::unique_ptr<ContextSource> source,
              std::shared_ptr<RecommendationSource> store, const util::Clock& clock,
              OverlayActions actions);
  // One pass without the sleep before it. Never throws: a pass that throws is
  // logged as the loop logs it ("mayhem overlay context pass failed: <what>").
  void pass();
  // The same pass letting what it throws through, to the loop's runner.
  void unguarded_pass();
  // The loop's runner settings: a pass every kContextPeriod, its failure text, and
  // wait_while_idle as the idle wait, so this loop must outlive the runner.
  util::PeriodicLoop periodic();
  // After a pass that found no snapshot (everything reset, the overlay hidden),
  // blocks until the source has one, so an idle program wakes this loop not at all.
  // False when `stop` was requested.
  bool wait_while_idle(std::stop_token stop);

 private:
  void update(const ClientView& view);
  void probe();

  std::shared_ptr<MayhemOverlayState> state_;
  std::unique_ptr<ContextSource> source_;
  std::shared_ptr<RecommendationSource> store_;
  const util::Clock& clock_;
  OverlayActions actions_;
  std::optional<std::int64_t> queue_id_;
  std::int64_t champion_id_ = 0;
  util::Clock::SteadyTime next_probe_;
  bool idle_ = false;
};

class HotkeyLoop {
 public:
  HotkeyLoop(std::shared_ptr<MayhemOverlayState> state, std::shared_ptr<RecommendationSource> store,
             std::unique_ptr<platform::KeyState> key, OverlayActions actions);
  // One poll without the sleep before it. Never throws: a poll that throws is
  // logged as the loop logs it ("mayhem overlay hotkey poll failed: <what>").
  void poll();
  // The same poll letting what it throws through, to the loop's runner.
  void unguarded_poll();
  // The loop's runner settings: a poll every kHotkeyPeriod, its failure text, and
  // wait_while_idle as the idle wait, so this loop must outlive the runner.
  util::PeriodicLoop periodic();
  // Outside a tracked champion select or game, once a poll has let go of the key, blocks
  // until the context loop tracks one again, so an idle program wakes this loop not at all.
  // False when `stop` was requested.
  bool wait_while_idle(std::stop_token stop);

 private:
  std::shared_ptr<MayhemOverlayState> state_;
  std::shared_ptr<RecommendationSource> store_;
  std::unique_ptr<platform::KeyState> key_;
  OverlayActions actions_;
  bool last_held_ = false;
};

// The loading payload for `champion`, named after its entry in the cached ranking.
MayhemOverlayPayload loading_payload(RecommendationSource* store, std::int64_t champion);

// Builds the payload for `champion` from the cache (refreshing what is missing),
// stores it when the champion is still tracked and shows it when the key is
// held. Never throws.
void recommendation_task(const std::shared_ptr<RecommendationSource>& store,
                         const std::shared_ptr<MayhemOverlayState>& state, std::int64_t champion,
                         const std::optional<RankedChampion>& entry,
                         const std::function<void(MayhemOverlayPayload)>& show);

}  // namespace vorn::modes::aram::mayhem::overlay
