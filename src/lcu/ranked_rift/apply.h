#pragma once
// Writing the ranked build into the League client during champion select: the
// rune page "VORN · 峡谷 · NAME" and the champion's item set "quor-rift-ID",
// the same page and set as the Summoner's Rift loadout commands write, through
// the same writers (and their locks). Every check runs before the client is
// contacted.
#include <cstdint>
#include <string>
#include <vector>

#include "lcu/ranked_rift/build_cache.h"
#include "lcu/runtime.h"
#include "lcu/state.h"

namespace vorn::lcu::ranked_rift {

// The canonical lane the client assigned to the live champion `champion_id`,
// or "当前不在可应用的选人阶段" / "预览英雄与客户端当前英雄不一致，已停止写入" /
// "客户端尚未分配位置，请稍后再试", tested in that order.
Result<std::string> check_apply_target(const runtime::LcuRuntime& runtime,
                                       std::int64_t champion_id);

struct BlockItemLists {
  std::vector<std::int64_t> starter, boots, core, late;
};
// Starter and core: the first variant's ids of 1 or more, repeats kept. Boots:
// the first 3 variants, late: the first 4 of fourth, fifth and sixth each;
// ids of 1 or more, each once.
BlockItemLists block_item_lists(const RankedItemBuildDto& build);

struct ApplyArgs {
  std::int64_t champion_id = 0;
  std::string champion_name;
  std::string champion_key;
  std::uint64_t recommendation_index = 0;
};

// The ApplyResult reply {"applied":true,"label":...} as JSON text, or the error text.
Result<std::string> apply_ranked_rift_runes(const RankedCall& call, const state::LcuState& lcu,
                                            const runtime::LcuRuntime& runtime,
                                            const ApplyArgs& args);
Result<std::string> apply_ranked_rift_items(const RankedCall& call, const state::LcuState& lcu,
                                            const runtime::LcuRuntime& runtime,
                                            const ApplyArgs& args);

}  // namespace vorn::lcu::ranked_rift
