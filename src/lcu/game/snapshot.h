#pragma once
// The snapshot builder: the gameflow phase, the queue and, in champion select
// and in game, the resolved player lists with premade groups and (ranked games)
// lane order; and the command get_game_snapshot.
//
// Threads: build_snapshot blocks its caller (a command task or the snapshot
// loop) for the League client's answers; the player resolutions fan out on
// threads of their own (four per list, in game both lists side by side), never
// on the caller's pool. It holds no lock of its own.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "lcu/game/snapshot_records.h"
#include "lcu/runtime.h"
#include "util/clock.h"
#include "util/result.h"

namespace vorn::host {
class CommandTable;
}
namespace vorn::lcu::state {
class LcuState;
}
namespace vorn::lcu::career_store {
class CareerStore;
}

namespace vorn::lcu::game {

class PlayerDataCache;
struct ResolveContext;

inline constexpr std::uint64_t kSnapshotClientTimeoutSeconds = 12;
// A runtime snapshot of the same connection is used while under 3 whole seconds old.
inline constexpr std::chrono::seconds kRuntimeSnapshotMaxAge{3};
inline constexpr std::size_t kResolutionsPerList = 4;
inline constexpr const char* kNotConnected = "LCU not connected";

struct SnapshotDeps {
  state::LcuState& lcu;
  modes::aram::shared::balance::AramState& aram;
  PlayerDataCache& cache;
  career_store::CareerStore& store;
  const util::Clock& clock;
  std::stop_token stop = {};
};

// Queues whose roster is not resolved: 1090, 1100, 1110, 1130, 1160, 1700.
bool is_roster_skipped_queue(std::int64_t queue_id);

// (ally entries, enemy entries): teamOne is the ally list when one of its
// entries has the own summoner id, else teamTwo is.
std::pair<std::vector<nlohmann::json>, std::vector<nlohmann::json>> split_session_teams(
    const nlohmann::json& session, std::int64_t own_summoner_id);

// Resolved players of one list, at most four at once, in cellId order (stable).
std::vector<LivePlayerDto> resolve_team(const ResolveContext& ctx,
                                        const std::vector<nlohmann::json>& entries);

// One snapshot, or "LCU not connected", the client's build error, or the
// League client's error text for the champion-select or gameflow session (and,
// in game, the current summoner).
Result<GameSnapshotDto> build_snapshot(const SnapshotDeps& deps,
                                       const std::optional<runtime::RuntimeSnapshot>& runtime);

void register_game_commands(host::CommandTable& table);

}  // namespace vorn::lcu::game
