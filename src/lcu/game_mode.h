#pragma once
// What kind of game a session is (from its queue id, else from its game-mode
// and queue-type texts), which features apply to it, and the session context
// that the runtime loop resolves and the page receives.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn::lcu::game_mode {

enum class ModeKind : std::uint8_t { Rift = 0, Aram = 1, Classic = 2, Arena = 3, Unknown = 4 };
enum class ModeVariant : std::uint8_t { Standard = 0, Mayhem = 1 };
enum class ModeCapability : std::uint8_t {
  LiveRoster = 0,
  PartyDetection = 1,
  RankedContext = 2,
  PickAutomation = 3,
  BanAutomation = 4,
  RuneLoadout = 5,
  ItemSetLoadout = 6,
  BenchSwap = 7,
  AramBalance = 8,
  AugmentRecommendations = 9,
  AugmentCatalog = 10,
  GameOverlay = 11,
  ClassicReference = 12,
  MatchHistory = 13,
  MatchDetail = 14,
};

const char* serialize(ModeKind kind);
const char* serialize(ModeVariant variant);
const char* serialize(ModeCapability capability);

struct ResolvedMode {
  ModeKind kind = ModeKind::Unknown;
  std::optional<ModeVariant> variant;
  std::vector<ModeCapability> capabilities;
  bool operator==(const ResolvedMode&) const = default;
};

// Pure; the map id takes no part in the decision.
ResolvedMode classify_mode(std::optional<std::int64_t> queue_id, std::optional<std::int64_t> map_id,
                           const std::optional<std::string>& game_mode,
                           const std::optional<std::string>& queue_type);
std::vector<ModeCapability> aram_capabilities(ModeVariant variant);

struct GameSessionContext {
  std::string session_id;  // 16 lower-case hex digits
  std::string phase;
  ModeKind mode = ModeKind::Unknown;
  std::optional<ModeVariant> variant;
  std::optional<std::int64_t> queue_id;
  std::optional<std::int64_t> map_id;
  std::vector<ModeCapability> capabilities;
  bool operator==(const GameSessionContext&) const = default;
};

// {"sessionId","phase","mode","variant","queueId","mapId","capabilities"}, in this order.
void to_json(nlohmann::ordered_json& j, const GameSessionContext& context);

}  // namespace vorn::lcu::game_mode
