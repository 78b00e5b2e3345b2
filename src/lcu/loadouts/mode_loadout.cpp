/*
 * Assembles the loadout answer in stages that feed each other: the mode is checked, a client
 * obtained, the champion chosen, then the lane, and champion and lane together drive the rune
 * request and, for rift, the item build. A failure up to the client ends the call; later ones go
 * into the DTO's error fields or leave defaults, so the page still gets an answer. The JSON
 * helpers treat missing or wrongly typed values as absent.
 */
#include "lcu/loadouts/mode_loadout.h"

#include "json/lenient.h"
#include "lcu/loadouts/helpers.h"
#include "lcu/runtime.h"
#include "lcu/state.h"
#include "util/ascii.h"
#include "util/unicode_space.h"

namespace vorn::lcu::loadouts {

const json::Record<ModeLoadoutDto>& record_of(json::Tag<ModeLoadoutDto>) {
  using R = ModeLoadoutDto;
  static const json::Record<R> record(
      "ModeLoadoutDto", {
                            json::field<&R::mode>("mode"),
                            json::field<&R::phase>("phase"),
                            json::field<&R::champion_id>("championId"),
                            json::field<&R::detected>("detected"),
                            json::field<&R::position>("position"),
                            json::field<&R::recommended_positions>("recommendedPositions"),
                            json::field<&R::rune_recommendations>("runeRecommendations"),
                            json::field<&R::rune_error>("runeError"),
                            json::field<&R::item_build>("itemBuild"),
                            json::field<&R::item_error>("itemError"),
                        });
  return record;
}

Result<std::string> parse_mode(std::string_view text) {
  // The returned text is the normalised one, so " Rift " comes back as "rift" and get_mode_loadout
  // can compare it directly.
  const std::string mode = util::ascii_lower(util::trim_unicode_space(text));
  if (mode == "rift" || mode == "classic") return mode;
  return short_error(kUnsupportedMode);
}

std::vector<std::string> recommended_positions(const nlohmann::json* value) {
  std::vector<std::string> out;
  if (!value || !value->is_array()) return out;
  // Elements that are not strings are skipped, so the result can be shorter than the array.
  for (const auto& lane : *value)
    if (lane.is_string()) out.emplace_back(normalize_position(lane.get_ref<const std::string&>()));
  return out;
}

SessionPick session_pick(const nlohmann::json& session) {
  SessionPick pick;
  // An entry without a cellId is skipped below, so a missing local id and a missing entry id do
  // not count as a match.
  const std::int64_t local = json::as_i64(json::member(session, "localPlayerCellId")).value_or(-1);
  const nlohmann::json* team = json::member(session, "myTeam");
  if (!team || !team->is_array() || team->empty()) return pick;
  for (const auto& entry : *team) {
    auto cell = json::as_i64(json::member(entry, "cellId"));
    if (!cell || *cell != local) continue;
    if (auto id = json::as_i64(json::member(entry, "championId")); id && *id >= 1)
      pick.champion_id = id;
    // The first key holding non-blank text wins: a blank assignedPosition beside a
    // selectedPosition of "top" gives "top".
    for (const char* key : {"assignedPosition", "selectedPosition", "position"}) {
      const nlohmann::json* lane = json::member(entry, key);
      if (!lane || !lane->is_string()) continue;
      auto trimmed = util::trim_unicode_space(lane->get_ref<const std::string&>());
      if (trimmed.empty()) continue;
      pick.lane = std::string(trimmed);
      break;
    }
    // The player's own entry has been found, so the search ends even if it gave no champion or
    // lane.
    break;
  }
  return pick;
}

namespace {

bool given(const std::optional<std::string>& text) {
  return text && !util::is_unicode_blank(*text);
}

}  // namespace

Result<ModeLoadoutDto> get_mode_loadout(const host::App& app, const state::LcuState& lcu,
                                        const runtime::LcuRuntime& runtime,
                                        const ModeLoadoutArgs& args) {
  VORN_TRY(mode, parse_mode(args.mode));
  auto client = lcu.client();
  if (!client) return std::unexpected(client.error().text());

  ModeLoadoutDto out;
  out.mode = mode;
  auto snapshot = runtime.snapshot();
  // Without a snapshot the pick stays empty too, so only a champion id in args can lead to
  // recommendations.
  out.phase = snapshot ? snapshot->phase : "None";
  SessionPick pick;
  if (snapshot && snapshot->champ_select) pick = session_pick(*snapshot->champ_select);

  // An id of 1 or more in args beats the champion select one. With 0 in args and a pick of 103,
  // champion_id is 103 and detected is true.
  const bool requested = args.champion_id && *args.champion_id >= 1;
  out.champion_id = requested ? *args.champion_id : pick.champion_id.value_or(0);
  out.detected = !requested && pick.champion_id.has_value();
  // No champion means nothing to ask for, so this returns before the requests below, with both
  // error fields unset.
  if (out.champion_id < 1) {
    out.position = std::string(normalize_position(args.position.value_or("")));
    return out;
  }

  const std::string id_text = std::to_string(out.champion_id);
  // A failure here is not reported: the list stays empty and the lane choice below passes on to
  // its default.
  if (auto lanes = client->get_json("/lol-perks/v1/recommended-champion-positions"))
    out.recommended_positions =
        recommended_positions(json::at(*lanes, "/" + id_text + "/recommendedPositions"));

  std::string_view lane = "MIDDLE";
  if (given(args.position))
    lane = normalize_position(*args.position);
  else if (pick.lane)
    lane = normalize_position(*pick.lane);
  else if (!out.recommended_positions.empty())
    lane = normalize_position(out.recommended_positions.front());
  out.position = std::string(lane);

  auto runes = fetch_recommended_pages(*client, out.champion_id, lane);
  if (!runes)
    out.rune_error = runes.error();
  else if (runes->empty())
    out.rune_error = std::string(kNoClientRunes);
  else
    out.rune_recommendations = std::move(*runes);

  // For classic both item fields stay empty.
  if (mode == "rift") {
    auto build = load_item_build(app, args.champion_key.value_or(""), lane);
    if (build) {
      out.item_build = std::move(*build);
    } else {
      // A failed load sets the error and a fallback build together, so a filled item_build does
      // not mean that item_error is empty.
      out.item_error = build.error();
      out.item_build = fallback_item_build(lane, app.clock());
    }
  }
  return out;
}

}  // namespace vorn::lcu::loadouts
