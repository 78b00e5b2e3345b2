/*
 * Carries out the two apply commands by turning a champion choice into a rune page or an item set
 * in the League client. Both check their arguments first, then obtain a recommendation, check that
 * too, and pass the finished page or blocks to a shared writer. The first failure ends the command
 * with its own message, except that a failed item build load is replaced by the built-in build.
 * Nothing is kept here between calls.
 */
#include "lcu/loadouts/apply.h"

#include "lcu/loadouts/item_set_writer.h"
#include "lcu/loadouts/mode_loadout.h"
#include "lcu/loadouts/rune_page_writer.h"
#include "lcu/state.h"

namespace vorn::lcu::loadouts {
namespace {

bool valid_item_id(std::int64_t id) {
  return id >= 1 && id <= 999'999;
}

}  // namespace

Result<void> check_rune_recommendation(const RuneRecommendationDto& recommendation) {
  // All defects share one message, so the checks are folded into a single flag. An empty perk list
  // already fails on the count, and the loop below then has nothing to test.
  bool ok = recommendation.primary_style_id >= 1 && recommendation.secondary_style_id >= 1 &&
            recommendation.perks.size() >= kMinPerks;
  for (const auto& perk : recommendation.perks) ok = ok && perk.id >= 1;
  if (!ok) return short_error("推荐符文数据不完整");
  return {};
}

std::vector<std::int64_t> selected_perk_ids(const RuneRecommendationDto& recommendation) {
  std::vector<std::int64_t> ids;
  ids.reserve(recommendation.perks.size());
  for (const auto& perk : recommendation.perks) ids.push_back(perk.id);
  return ids;
}

Result<void> check_item_build(const ItemBuildDto& build) {
  bool ok = !build.core.empty();
  // Starter, boots and situational may be empty: an empty list passes this loop, and
  // item_set_blocks later leaves its block out. An id of 0 or 1,000,000 in any list refuses the
  // whole build.
  for (const auto* list : {&build.starter, &build.core, &build.boots, &build.situational})
    for (std::int64_t id : *list) ok = ok && valid_item_id(id);
  if (!ok) return short_error("推荐装备数据不完整");
  return {};
}

Result<ApplyResult> apply_mode_runes(const state::LcuState& lcu, const ApplyRunesArgs& args) {
  VORN_TRY(mode, parse_mode(args.mode));
  if (args.champion_id < 1) return short_error(kNoChampion);
  const std::string name = sanitize_name(args.champion_name, kChampionNameLimit);
  if (name.empty()) return short_error(kBadChampionName);
  auto client = lcu.client();
  if (!client) return std::unexpected(client.error().text());
  const std::string_view lane = normalize_position(args.position);

  VORN_TRY(list, fetch_recommended_pages(*client, args.champion_id, lane));
  if (list.empty()) return short_error("客户端没有可应用的推荐符文");
  // The index is unsigned, so one comparison covers every bad value. With three recommendations,
  // index 2 takes the last and index 3 falls back to the first. front() needs the empty check
  // above.
  const auto& chosen =
      args.recommendation_index < list.size() ? list[args.recommendation_index] : list.front();
  VORN_TRY_VOID(check_rune_recommendation(chosen));

  RunePage page;
  page.prefix = std::string(mode == "classic" ? kClassicPagePrefix : kRiftPagePrefix);
  page.name = page.prefix + std::string(kPageNameSeparator) + name;
  page.primary_style_id = chosen.primary_style_id;
  page.sub_style_id = chosen.secondary_style_id;
  page.selected_perk_ids = selected_perk_ids(chosen);
  VORN_TRY(label, write_rune_page(*client, page));
  return ApplyResult{true, std::move(label)};
}

Result<ApplyResult> apply_rift_item_set(const host::App& app, const state::LcuState& lcu,
                                        const ApplyItemSetArgs& args) {
  if (args.champion_id < 1) return short_error(kNoChampion);
  const std::string name = sanitize_name(args.champion_name, kChampionNameLimit);
  if (name.empty()) return short_error(kBadChampionName);
  const std::string_view lane = normalize_position(args.position);
  // A champion key that cannot be normalised also ends up as a failed load, so it leads to the
  // built-in build and not to an error reply.
  auto loaded = load_item_build(app, args.champion_key, lane);
  // Any failure writes the built-in build; the page is not told.
  const ItemBuildDto build = loaded ? std::move(*loaded) : fallback_item_build(lane, app.clock());
  VORN_TRY_VOID(check_item_build(build));

  const std::string title = std::string(kItemSetTitlePrefix) + name;
  // The spans point into the vectors of `build`, which must stay alive until item_set_blocks has
  // copied the ids. The order here is the block order in the set, with boots ahead of core.
  const BlockList lists[] = {{"起始装备", build.starter},
                             {"鞋子选择", build.boots},
                             {"核心装备", build.core},
                             {"可选装备", build.situational}};
  // The uid depends on the champion id alone, so applying champion 22 again replaces
  // "quor-rift-22" and leaves other champions' sets in place.
  VORN_TRY_VOID(write_item_set(lcu, args.champion_id, title, rift_item_set_uid(args.champion_id),
                               item_set_blocks(lists), app.clock()));
  return ApplyResult{true, title};
}

}  // namespace vorn::lcu::loadouts
