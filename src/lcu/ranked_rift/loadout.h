#pragma once
// The ranked loadout: the build of the champion held in champion select (or a
// previewed one) on its lane, with whether it can be applied now and why not.
// The champion select comes from the runtime snapshot; no client request here.
#include <cstdint>
#include <optional>
#include <string>

#include "lcu/ranked_rift/build_cache.h"
#include "lcu/runtime.h"
#include "lcu/state.h"

namespace vorn::lcu::ranked_rift {

struct ChampSelectView {
  std::string phase = "None";
  std::int64_t champion_id = 0;
  std::optional<std::string> position;  // the client's lane text, trimmed, not normalized
};

ChampSelectView read_champ_select(const runtime::LcuRuntime& runtime);

struct LoadoutArgs {
  std::optional<std::int64_t> champion_id;
  std::optional<std::string> champion_key;
  std::optional<std::string> preview_position;
};

// The RankedRiftLoadoutDto reply as compact JSON; every failure is in "error".
std::string get_ranked_rift_loadout(const RankedCall& call, const state::LcuState& lcu,
                                    const runtime::LcuRuntime& runtime, const LoadoutArgs& args);

}  // namespace vorn::lcu::ranked_rift
