/*
 * Merges the live champion select with the caller's arguments into one JSON reply. A requested id
 * above zero takes precedence over the live champion, and the resulting id decides the lane,
 * whether applying is allowed and which build is loaded. Champion select is read once at the
 * start, so these decisions rest on the same snapshot. A failed key lookup or build load leaves
 * the empty build in place and fills the error, so the reply has the same members either way.
 */
#include "lcu/ranked_rift/loadout.h"

#include "json/compact.h"
#include "lcu/ranked_rift/champion_key.h"
#include "lcu/ranked_rift/page.h"
#include "util/unicode_space.h"

namespace vorn::lcu::ranked_rift {
namespace {

using nlohmann::json;

std::optional<std::int64_t> integer_member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return as_integer(*it);
}

}  // namespace

ChampSelectView read_champ_select(const runtime::LcuRuntime& runtime) {
  ChampSelectView view;
  const auto snapshot = runtime.snapshot();
  if (!snapshot) return view;
  view.phase = snapshot->phase;
  if (!snapshot->champ_select || !snapshot->champ_select->is_object()) return view;
  const json& session = *snapshot->champ_select;
  // Without a local cell id the search looks for -1. An entry that lacks cellId gives an empty
  // optional, which does not equal -1, so it is not mistaken for the player.
  const std::int64_t local_cell = integer_member(session, "localPlayerCellId").value_or(-1);
  auto team = session.find("myTeam");
  if (team == session.end() || !team->is_array()) return view;
  for (const auto& entry : *team) {
    if (!entry.is_object() || integer_member(entry, "cellId") != local_cell) continue;
    view.champion_id = integer_member(entry, "championId").value_or(0);
    // Tried in this order; a missing, non-string or blank value falls through to the next name.
    for (const char* key : {"assignedPosition", "selectedPosition", "position"}) {
      auto it = entry.find(key);
      if (it == entry.end() || !it->is_string()) continue;
      const auto trimmed = util::trim_unicode_space(it->get_ref<const std::string&>());
      if (trimmed.empty()) continue;
      view.position = std::string(trimmed);
      break;
    }
    break;
  }
  return view;
}

std::string get_ranked_rift_loadout(const RankedCall& call, const state::LcuState& lcu,
                                    const runtime::LcuRuntime& runtime, const LoadoutArgs& args) {
  const ChampSelectView view = read_champ_select(runtime);
  const std::int64_t live = view.champion_id;
  // Zero and negative ids count as no request, so the live champion is used.
  const std::optional<std::int64_t> requested =
      args.champion_id && *args.champion_id > 0 ? args.champion_id : std::nullopt;
  const std::int64_t effective = requested.value_or(live);
  const bool detected = !requested && live > 0;
  const auto assigned =
      view.position ? normalize_position(std::string_view(*view.position)) : std::nullopt;
  std::string lane;
  // The client's lane belongs to the live champion only. With live 10 and request 20 the preview
  // position decides, even if a lane is assigned; with request 10 the assigned lane wins.
  if (assigned && effective == live) {
    lane = *assigned;
  } else {
    lane = args.preview_position
               ? normalize_position(std::string_view(*args.preview_position)).value_or("MIDDLE")
               : "MIDDLE";
  }
  bool can_apply = false;
  std::optional<std::string> lock_reason;
  // Applying needs the shown champion to be the live one and a recognized assigned lane.
  // Requesting the live champion by id also qualifies, although `detected` is then false.
  if (effective > 0 && effective == live) {
    can_apply = assigned.has_value();
    if (!can_apply) lock_reason = "等待客户端分配上路、打野、中路、下路或辅助";
  } else {
    lock_reason =
        live < 1 ? "进入选人阶段后才能一键应用" : "当前是预览英雄；切回客户端已选英雄后可应用";
  }

  // Stays in the reply when no champion is known or a step below fails.
  RankedBuildCache build;  // the empty build
  std::optional<std::string> error;
  if (effective > 0) {
    auto key = resolve_champion_key(
        call.data_dir, lcu, effective,
        args.champion_key ? std::optional<std::string_view>(*args.champion_key) : std::nullopt);
    if (!key) {
      error = key.error();
    } else if (auto loaded = load_build(call, *key, lane)) {
      build = std::move(*loaded);
    } else {
      error = loaded.error();
    }
  }

  const auto full = vorn::json::write(build);
  // ordered_json keeps insertion order, so the order of these statements is the order of the
  // members in the reply.
  nlohmann::ordered_json reply;
  reply["phase"] = view.phase;
  reply["championId"] = effective > 0 ? effective : 0;
  reply["liveChampionId"] = live > 0 ? live : 0;
  reply["detected"] = detected;
  reply["assignedPosition"] = assigned ? nlohmann::ordered_json(*assigned) : nullptr;
  reply["previewPosition"] = lane;
  reply["canApply"] = can_apply;
  reply["lockReason"] = lock_reason ? nlohmann::ordered_json(*lock_reason) : nullptr;
  // Copied from the record's own JSON, so these members look the same here as in the cache file.
  // at() throws on an absent member, so the names must match those that json::write produces.
  for (const char* key : {"patch", "runeBuilds", "spellBuilds", "skillOrder", "itemBuild",
                          "summary", "updatedAt", "stale"})
    reply[key] = full.at(key);
  reply["error"] = error ? nlohmann::ordered_json(*error) : nullptr;
  return vorn::json::compact_text(reply);
}

}  // namespace vorn::lcu::ranked_rift
