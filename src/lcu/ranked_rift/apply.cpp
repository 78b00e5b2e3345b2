/*
 * Writes a ranked build into the League client, runes and items by separate commands. Both start
 * in apply_build, which confirms the live champion and its lane, resolves the champion key and
 * loads the build for that lane. Each then checks its own half of the data, makes a title from the
 * cleaned champion name and hands over to the shared writer. The lane comes from champion select,
 * not from the arguments.
 */
#include "lcu/ranked_rift/apply.h"

#include <algorithm>
#include <array>

#include "lcu/loadouts/helpers.h"
#include "lcu/loadouts/item_set_writer.h"
#include "lcu/loadouts/rune_page_writer.h"
#include "lcu/ranked_rift/champion_key.h"
#include "lcu/ranked_rift/loadout.h"

namespace vorn::lcu::ranked_rift {
namespace {

constexpr std::size_t kPerksPerBuild = 9;
constexpr std::size_t kBootsVariants = 3;
// Counted per group, so fourth, fifth and sixth together can offer up to twelve variants.
constexpr std::size_t kLateVariantsPerGroup = 4;

std::unexpected<std::string> fail(std::string_view text) {
  return std::unexpected(std::string(text));
}

// Repeats are looked for in all of out, including ids added by earlier calls, which keeps an item
// found in both fourth and fifth from appearing twice in the late list. First appearance sets the
// order: variants {5, 0} and {5, 7} give 5, 7.
void append_new_positive(const std::vector<RankedItemVariantDto>& variants, std::size_t first_n,
                         std::vector<std::int64_t>& out) {
  for (std::size_t i = 0; i < std::min(first_n, variants.size()); ++i)
    for (auto id : variants[i].item_ids)
      if (id > 0 && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
}

// The client takes no item id below 1; repeats stay as the site lists them.
std::vector<std::int64_t> first_variant_ids(const std::vector<RankedItemVariantDto>& variants) {
  std::vector<std::int64_t> out;
  // front() must not be called on an empty vector.
  if (variants.empty()) return out;
  for (auto id : variants.front().item_ids)
    if (id >= 1) out.push_back(id);
  return out;
}

// The common start of both commands: the lane, the key and the build.
Result<RankedBuildCache> apply_build(const RankedCall& call, const state::LcuState& lcu,
                                     const runtime::LcuRuntime& runtime, const ApplyArgs& args) {
  // The live check comes first, so a wrong champion or a missing lane stops the command before the
  // key lookup and the build load.
  VORN_TRY(lane, check_apply_target(runtime, args.champion_id));
  VORN_TRY(key, resolve_champion_key(call.data_dir, lcu, args.champion_id, args.champion_key));
  return load_build(call, key, lane);
}

}  // namespace

Result<std::string> check_apply_target(const runtime::LcuRuntime& runtime,
                                       std::int64_t champion_id) {
  // All the tests use this one view, so the champion and the lane come from the same reading.
  const ChampSelectView view = read_champ_select(runtime);
  if (view.champion_id < 1) return fail("当前不在可应用的选人阶段");
  if (view.champion_id != champion_id) return fail("预览英雄与客户端当前英雄不一致，已停止写入");
  // A missing position and one that cannot be normalised both end as no lane. No default is put
  // in, unlike in get_mode_loadout, since the lane decides which build gets written.
  auto lane = view.position ? normalize_position(std::string_view(*view.position)) : std::nullopt;
  if (!lane) return fail("客户端尚未分配位置，请稍后再试");
  return *lane;
}

BlockItemLists block_item_lists(const RankedItemBuildDto& build) {
  BlockItemLists lists;
  lists.starter = first_variant_ids(build.starter);
  append_new_positive(build.boots, kBootsVariants, lists.boots);
  lists.core = first_variant_ids(build.core);
  for (const auto* group : {&build.fourth, &build.fifth, &build.sixth})
    append_new_positive(*group, kLateVariantsPerGroup, lists.late);
  return lists;
}

Result<std::string> apply_ranked_rift_runes(const RankedCall& call, const state::LcuState& lcu,
                                            const runtime::LcuRuntime& runtime,
                                            const ApplyArgs& args) {
  VORN_TRY(build, apply_build(call, lcu, runtime, args));
  if (build.rune_builds.empty()) return fail("当前英雄没有可应用的符文数据");
  // An index past the end takes the first build instead of failing: with two builds, index 5 gives
  // build 0. The emptiness test above is what makes front() valid.
  const auto& runes = args.recommendation_index < build.rune_builds.size()
                          ? build.rune_builds[args.recommendation_index]
                          : build.rune_builds.front();
  const auto& perks = runes.selected_perk_ids;
  // One bad value refuses the whole page: eight perks, or nine with an id of 0, stop here before
  // anything is written.
  if (runes.primary_style_id < 1 || runes.secondary_style_id < 1 ||
      perks.size() != kPerksPerBuild ||
      std::any_of(perks.begin(), perks.end(), [](std::int64_t id) { return id < 1; }))
    return fail("推荐符文数据不完整，已停止写入");
  const std::string name =
      loadouts::sanitize_name(args.champion_name, loadouts::kChampionNameLimit);
  if (name.empty()) return fail(loadouts::kBadChampionName);
  // The name has to begin with the prefix, because write_rune_page finds the page again by it.
  // Applying for another champion therefore overwrites that page and renames it.
  const std::string page_name =
      std::string(loadouts::kRiftPagePrefix) + std::string(loadouts::kPageNameSeparator) + name;
  auto client = lcu.client();
  if (!client) return std::unexpected(client.error().text());
  VORN_TRY(written, loadouts::write_rune_page(
                        *client, loadouts::RunePage{std::string(loadouts::kRiftPagePrefix),
                                                    page_name, runes.primary_style_id,
                                                    runes.secondary_style_id, perks}));
  return loadouts::ApplyResult{true, std::move(written)}.to_json();
}

Result<std::string> apply_ranked_rift_items(const RankedCall& call, const state::LcuState& lcu,
                                            const runtime::LcuRuntime& runtime,
                                            const ApplyArgs& args) {
  VORN_TRY(build, apply_build(call, lcu, runtime, args));
  const BlockItemLists lists = block_item_lists(build.item_build);
  // Only the core list is required; starter, boots and late may be empty and are still passed on.
  if (lists.core.empty()) return fail("推荐装备数据不完整，已停止写入");
  const std::string name =
      loadouts::sanitize_name(args.champion_name, loadouts::kChampionNameLimit);
  if (name.empty()) return fail(loadouts::kBadChampionName);
  const std::string title = std::string(loadouts::kItemSetTitlePrefix) + name;
  const std::array<loadouts::BlockList, 4> blocks{{
      {"出门装", lists.starter},
      {"鞋子选择", lists.boots},
      {"核心路线", lists.core},
      {"后期可选", lists.late},
  }};
  // The uid depends on the champion id alone, so applying again for the same champion names the
  // same set even if the title differs. The success reply below is reached only once the write has
  // succeeded.
  VORN_TRY_VOID(loadouts::write_item_set(lcu, args.champion_id, title,
                                         loadouts::rift_item_set_uid(args.champion_id),
                                         loadouts::item_set_blocks(blocks), call.clock));
  return loadouts::ApplyResult{true, title}.to_json();
}

}  // namespace vorn::lcu::ranked_rift
