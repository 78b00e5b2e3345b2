/*
 * Builds the recommendation payload for one champion and decides whether to show it. build uses
 * what the store holds and refreshes only where that falls short, while recommendation_task turns
 * a failure into a payload with a message. The state's mutex is not held during store calls, so
 * the tracked champion can change meanwhile and is compared again before anything is stored.
 */
#include <exception>

#include "logging/log.h"
#include "modes/aram/mayhem/overlay/loops.h"

namespace vorn::modes::aram::mayhem::overlay {

namespace {

// Locks for the comparison alone, so the answer can be out of date once it returns;
// recommendation_task repeats the test under the lock that stores the payload.
bool still_current(MayhemOverlayState& state, std::int64_t champion) {
  std::lock_guard lock(state.mutex);
  return state.champion_id == champion;
}

// The result payload, or the failure text; nullopt when the champion stopped
// being tracked before a fetch (its result would be dropped anyway).
std::optional<Result<MayhemOverlayPayload>> build(RecommendationSource& store,
                                                  MayhemOverlayState& state,
                                                  std::int64_t champion) {
  // The pointer returned points into the list passed in, so it dies when that list is replaced.
  auto find = [champion](const std::vector<RankedChampion>& champions) {
    const RankedChampion* out = nullptr;
    for (const auto& c : champions)
      if (c.champion_id == champion) {
        out = &c;
        break;
      }
    return out;
  };
  auto ranking = store.read_ranking();
  // A stored ranking that lacks this champion counts as a miss, just like a failed read.
  if (!ranking || !find(*ranking)) {
    if (!still_current(state, champion)) return std::nullopt;
    ranking = store.refresh_ranking();
    if (!ranking) return Result<MayhemOverlayPayload>(std::unexpected(ranking.error()));
  }
  // Searched again because a refresh replaces the list; entry then stays valid, as ranking is not
  // assigned after this.
  const RankedChampion* entry = find(*ranking);
  if (!entry) return Result<MayhemOverlayPayload>(std::unexpected(std::string(kNotInCatalog)));

  auto path = store.champion_path(entry->key);
  if (!path) return Result<MayhemOverlayPayload>(std::unexpected(path.error()));
  auto augments = store.read_champion(*path);
  // An empty stored list is fetched again, but an empty list from the refresh is accepted and
  // gives a payload without augments.
  if (!augments || augments->empty()) {
    if (!still_current(state, champion)) return std::nullopt;
    augments = store.refresh_champion(entry->key);
    if (!augments) return Result<MayhemOverlayPayload>(std::unexpected(augments.error()));
  }
  MayhemOverlayPayload p;
  p.champion_id = champion;
  p.champion_key = entry->key;
  p.champion_name = entry->name;
  if (augments->size() > kMaxAugments) augments->resize(kMaxAugments);
  p.augments = std::move(*augments);
  return p;
}

}  // namespace

void recommendation_task(const std::shared_ptr<RecommendationSource>& store,
                         const std::shared_ptr<MayhemOverlayState>& state, std::int64_t champion,
                         const std::optional<RankedChampion>& entry,
                         const std::function<void(MayhemOverlayPayload)>& show) {
  try {
    // The outer optional is empty when the champion changed; the Result inside holds the payload
    // or the error text.
    std::optional<Result<MayhemOverlayPayload>> built;
    if (store)
      built = build(*store, *state, champion);
    else
      built = Result<MayhemOverlayPayload>(
          std::unexpected(std::string("the recommendation store is not set up")));
    if (!built) return;  // the champion changed: nothing to store or show
    MayhemOverlayPayload payload;
    if (*built) {
      payload = std::move(**built);
    } else {
      VORN_LOG_DEBUG("VORN", "mayhem overlay recommendation failed: {}", built->error());
      payload.champion_id = champion;
      if (entry) {
        payload.champion_key = entry->key;
        payload.champion_name = entry->name;
      }
      // The detailed error goes to the log alone; the panel gets this fixed text.
      payload.message = std::string(kFailureMessage);
    }
    bool do_show = false;
    {
      // Comparing, storing and marking as shown happen under one lock, so no champion change can
      // slip between them.
      std::lock_guard lock(state->mutex);
      if (state->champion_id == champion) {
        // Copied, since the original is moved into show below; it is stored even when the panel is
        // not to appear now.
        state->last_payload = payload;
        do_show = state->active && state->hotkey_held;
        if (do_show) state->shown = true;
      }
    }
    if (do_show) show(std::move(payload));
  } catch (const std::exception& e) {
    VORN_LOG_ERROR("VORN", "mayhem overlay recommendation task failed: {}", e.what());
  } catch (...) {
    VORN_LOG_ERROR("VORN", "mayhem overlay recommendation task failed");
  }
}

}  // namespace vorn::modes::aram::mayhem::overlay
