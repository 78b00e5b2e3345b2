#pragma once
// Small pure helpers shared by the loadout commands and the ranked commands:
// champion names for page names and set titles, lane texts, champion keys
// (they become file names and web path segments), the wall clock in
// milliseconds, the apply commands' reply, and the item-set list edits.
// Nothing here keeps state, locks, or touches the network or the disk.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "util/clock.h"
#include "util/result.h"

namespace vorn::lcu::loadouts {

inline constexpr std::string_view kChampionKeyUnavailable = "英雄英文标识不可用";
inline constexpr std::string_view kNoChampion = "请先选择英雄";
inline constexpr std::string_view kBadChampionName = "英雄名称无效";
inline constexpr std::size_t kChampionNameLimit = 32;
inline constexpr std::size_t kMaxChampionKeyBytes = 40;

// Trims Unicode white space at both ends, then keeps_printable. Ill-formed
// UTF-8 counts as one U+FFFD character per maximal ill-formed subpart.
std::string sanitize_name(std::string_view text, std::size_t max_chars);
// Drops the control characters U+0000-U+001F and U+007F-U+009F and stops
// after `max_chars` kept characters (characters, not bytes).
std::string keep_printable(std::string_view chars, std::size_t max_chars);

// One of "TOP", "JUNGLE", "MIDDLE", "BOTTOM", "UTILITY"; every unknown text
// (the empty one included) is "MIDDLE".
std::string_view normalize_position(std::string_view text);

// Trimmed, ASCII lower-cased, "monkeyking" -> "wukong"; at most 40 bytes of
// [a-z0-9], else "英雄英文标识不可用". Safe as a file name and a path segment.
Result<std::string> normalize_champion_key(std::string_view text);

// Milliseconds since the Unix epoch on `clock`, 0 before the epoch.
std::int64_t now_ms(const util::Clock& clock = util::SystemClock::instance());

// An owned error holding exactly `message`.
std::unexpected<std::string> short_error(std::string_view message);

// The reply of the apply commands: {"applied":true,"label":"..."}, compact.
struct ApplyResult {
  bool applied = true;
  std::string label;
  std::string to_json() &&;
};

// Removes, in place, every element that is an object whose "uid" is a string
// equal to `uid`; everything else keeps its place. A non-array is left alone.
void remove_item_sets_with_uid(nlohmann::json& item_sets, std::string_view uid);

// [{"count":1,"id":"<decimal id>"}, ...], one per id, in order, unchecked.
nlohmann::json block_items(std::span<const std::int64_t> ids);

}  // namespace vorn::lcu::loadouts
