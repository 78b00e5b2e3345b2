/*
 * Decides what kind of game a session is and which features belong to it. classify_mode tries the
 * queue id first and then searches the two texts; the helper lists supply the capabilities for its
 * answer. The serialize overloads give the names that to_json writes for the page.
 */
#include "lcu/game_mode.h"

#include "util/ascii.h"
#include "util/unicode_space.h"

namespace vorn::lcu::game_mode {
namespace {

using C = ModeCapability;

// The order within these lists matters: it becomes the order of the JSON array, and comparing two
// contexts compares the vectors element by element.
std::vector<C> rift_capabilities() {
  return {C::MatchHistory,   C::MatchDetail,   C::LiveRoster,  C::PartyDetection, C::RankedContext,
          C::PickAutomation, C::BanAutomation, C::RuneLoadout, C::ItemSetLoadout};
}
// Serves Arena as well as games that could not be classified.
std::vector<C> history_only() {
  return {C::MatchHistory, C::MatchDetail};
}
std::vector<C> classic_capabilities() {
  return {C::MatchHistory,   C::MatchDetail,      C::LiveRoster,
          C::PartyDetection, C::ClassicReference, C::RuneLoadout};
}

}  // namespace

// The switch has no default, so a compiler can warn when a new kind lacks a case. The last return
// covers values outside the enum.
const char* serialize(ModeKind kind) {
  switch (kind) {
    case ModeKind::Rift:
      return "rift";
    case ModeKind::Aram:
      return "aram";
    case ModeKind::Classic:
      return "classic";
    case ModeKind::Arena:
      return "arena";
    case ModeKind::Unknown:
      return "unknown";
  }
  return "unknown";
}

const char* serialize(ModeVariant variant) {
  return variant == ModeVariant::Mayhem ? "mayhem" : "standard";
}

const char* serialize(ModeCapability capability) {
  // The names are indexed by enum value, so both orders must match: RuneLoadout is 5 and kNames[5]
  // is "rune_loadout". A capability added in the middle of one needs the same place in the other.
  static constexpr const char* kNames[] = {"live_roster",       "party_detection",
                                           "ranked_context",    "pick_automation",
                                           "ban_automation",    "rune_loadout",
                                           "item_set_loadout",  "bench_swap",
                                           "aram_balance",      "augment_recommendations",
                                           "augment_catalog",   "game_overlay",
                                           "classic_reference", "match_history",
                                           "match_detail"};
  auto i = static_cast<std::size_t>(capability);
  return i < std::size(kNames) ? kNames[i] : "match_history";
}

// Mayhem has everything the standard variant has, plus the two augment features and the overlay.
std::vector<ModeCapability> aram_capabilities(ModeVariant variant) {
  if (variant == ModeVariant::Mayhem) {
    return {C::MatchHistory,           C::MatchDetail,    C::LiveRoster,
            C::PartyDetection,         C::BenchSwap,      C::AramBalance,
            C::AugmentRecommendations, C::AugmentCatalog, C::GameOverlay};
  }
  return {C::MatchHistory,   C::MatchDetail, C::LiveRoster,
          C::PartyDetection, C::BenchSwap,   C::AramBalance};
}

// A listed queue id settles the matter whatever the texts say: 450 with the mode text "CHERRY" is
// still standard ARAM. An unlisted or missing id falls through to the texts, which can give Aram,
// Arena or Unknown but not Rift or Classic; "CLASSIC" alone ends as Unknown.
ResolvedMode classify_mode(std::optional<std::int64_t> queue_id, std::optional<std::int64_t>,
                           const std::optional<std::string>& game_mode,
                           const std::optional<std::string>& queue_type) {
  if (queue_id) {
    switch (*queue_id) {
      case 400:
      case 420:
      case 430:
      case 440:
      case 480:
      case 490:
        return {ModeKind::Rift, std::nullopt, rift_capabilities()};
      case 450:
        return {ModeKind::Aram, ModeVariant::Standard, aram_capabilities(ModeVariant::Standard)};
      case 2400:
        return {ModeKind::Aram, ModeVariant::Mayhem, aram_capabilities(ModeVariant::Mayhem)};
      case 1700:
        return {ModeKind::Arena, std::nullopt, history_only()};
      case 2450:
        return {ModeKind::Classic, std::nullopt, classic_capabilities()};
      default:
        break;
    }
  }
  // Missing texts become empty ones, which contain none of the needles.
  std::string mode = util::ascii_upper(util::trim_unicode_space(game_mode.value_or("")));
  std::string type = util::ascii_upper(util::trim_unicode_space(queue_type.value_or("")));
  struct Needle {
    const char* text;
    ModeKind kind;
    std::optional<ModeVariant> variant;
  };
  // The first hit wins, so the special texts must stand before "ARAM": "ARAM_MAYHEM" contains it
  // too and would otherwise come out as Standard. Each needle is tried on both texts before the
  // next one, so mode "ARAM" with type "MAYHEM" gives Mayhem.
  static const Needle kNeedles[] = {
      {"ARAM_MAYHEM", ModeKind::Aram, ModeVariant::Mayhem},
      {"MAYHEM", ModeKind::Aram, ModeVariant::Mayhem},
      {"ARAM", ModeKind::Aram, ModeVariant::Standard},
      {"CHERRY", ModeKind::Arena, std::nullopt},
      {"ARENA", ModeKind::Arena, std::nullopt},
  };
  for (const auto& n : kNeedles) {
    if (mode.find(n.text) == std::string::npos && type.find(n.text) == std::string::npos) continue;
    // Reads the variant without a check, so an Aram row in the table must carry one.
    if (n.kind == ModeKind::Aram) return {n.kind, n.variant, aram_capabilities(*n.variant)};
    return {n.kind, std::nullopt, history_only()};
  }
  return {ModeKind::Unknown, std::nullopt, history_only()};
}

void to_json(nlohmann::ordered_json& j, const GameSessionContext& c) {
  nlohmann::ordered_json caps = nlohmann::ordered_json::array();
  for (auto cap : c.capabilities) caps.push_back(serialize(cap));
  // Starts from a fresh object, so earlier content of j is dropped and the keys keep the order of
  // the assignments. Empty optionals are written as null, which keeps the set of keys the same for
  // all sessions.
  j = nlohmann::ordered_json::object();
  j["sessionId"] = c.session_id;
  j["phase"] = c.phase;
  j["mode"] = serialize(c.mode);
  j["variant"] = c.variant ? nlohmann::ordered_json(serialize(*c.variant)) : nullptr;
  j["queueId"] = c.queue_id ? nlohmann::ordered_json(*c.queue_id) : nullptr;
  j["mapId"] = c.map_id ? nlohmann::ordered_json(*c.map_id) : nullptr;
  j["capabilities"] = std::move(caps);
}

}  // namespace vorn::lcu::game_mode
