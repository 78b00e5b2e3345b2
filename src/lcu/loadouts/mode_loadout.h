#pragma once
// The mode loadout page's one command: the champion held in champion select
// (or the one the page names), its lane, the lanes and rune pages the League
// client recommends and, on Summoner's Rift, the item build. Rune and item
// failures are reported beside what could be had; only a bad mode or a missing
// client fails the call.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/app.h"
#include "json/record.h"
#include "lcu/loadouts/item_build.h"
#include "lcu/loadouts/rune_recommendations.h"
#include "util/result.h"

namespace vorn::lcu::state {
class LcuState;
}
namespace vorn::lcu::runtime {
class LcuRuntime;
}

namespace vorn::lcu::loadouts {

inline constexpr std::string_view kUnsupportedMode = "不支持的配置模式";
inline constexpr std::string_view kNoClientRunes = "客户端没有返回这个英雄的位置符文";

// "rift" or "classic" (trimmed, ASCII lower-cased), else "不支持的配置模式".
Result<std::string> parse_mode(std::string_view text);

// The canonical lanes of the strings of an array, in order; else empty.
std::vector<std::string> recommended_positions(const nlohmann::json* value);

// The player's champion and lane in a champion-select session.
struct SessionPick {
  std::optional<std::int64_t> champion_id;
  std::optional<std::string> lane;  // trimmed, as the client wrote it
};
SessionPick session_pick(const nlohmann::json& session);

struct ModeLoadoutArgs {
  std::string mode;
  std::optional<std::int64_t> champion_id;
  std::optional<std::string> champion_key;
  std::optional<std::string> position;
};

struct ModeLoadoutDto {
  std::string mode;
  std::string phase;
  std::int64_t champion_id = 0;
  bool detected = false;
  std::string position;
  std::vector<std::string> recommended_positions;
  std::vector<RuneRecommendationDto> rune_recommendations;
  std::optional<std::string> rune_error;
  std::optional<ItemBuildDto> item_build;
  std::optional<std::string> item_error;
};
const json::Record<ModeLoadoutDto>& record_of(json::Tag<ModeLoadoutDto>);

Result<ModeLoadoutDto> get_mode_loadout(const host::App& app, const state::LcuState& lcu,
                                        const runtime::LcuRuntime& runtime,
                                        const ModeLoadoutArgs& args);

}  // namespace vorn::lcu::loadouts
