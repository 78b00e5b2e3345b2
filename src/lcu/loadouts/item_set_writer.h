#pragma once
// The summoner's item-set document in the League client: read whole, the
// program's set for one champion (found by its uid) replaced, the document
// written back whole. Shared by every command that writes an item set.
//
// Thread rule: writes are serialised within the program by one lock held from
// the current-summoner read to the PUT, so two writes at once (two champions,
// or two commands) cannot lose each other's set. Other programs' changes
// between the GET and the PUT are not guarded against: the later PUT wins.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/clock.h"
#include "util/result.h"

namespace vorn::lcu::state {
class LcuState;
}

namespace vorn::lcu::loadouts {

inline constexpr std::string_view kItemSetTitlePrefix = "VORN · ";
inline constexpr std::string_view kRiftItemSetUidPrefix = "quor-rift-";
inline constexpr std::int64_t kRiftMapId = 11;
inline constexpr std::string_view kBadItemSetDocument = "客户端装备页结构无效";

// "quor-rift-" + the champion id in decimal.
std::string rift_item_set_uid(std::int64_t champion_id);

// {"hideIfSummonerSpell":"","items":block_items(ids),"showIfSummonerSpell":"","type":title}
nlohmann::json item_set_block(std::string_view title, std::span<const std::int64_t> ids);

struct BlockList {
  std::string_view title;
  std::span<const std::int64_t> ids;
};
// The blocks of the non-empty lists, in list order.
nlohmann::json item_set_blocks(std::span<const BlockList> lists);

// The item set object appended to the document (keys sorted).
nlohmann::json item_set_object(std::int64_t champion_id, std::string_view title,
                               std::string_view uid, nlohmann::json blocks);

// The set edit on a document's text: parsed (an integer beyond the 64-bit
// ranges, which would come back rounded, refuses the document), every set with
// `uid` removed, `set` appended, "timestamp" set to `timestamp_ms`. The
// document as it goes back, "客户端装备页结构无效", or for a text that is no
// JSON the invalid-response text get_json would give.
Result<nlohmann::json> edited_item_set_document(std::string_view document, nlohmann::json set,
                                                std::string_view uid, std::int64_t timestamp_ms);

// Reads the current summoner and its item-set document, replaces the set with
// `uid` by the new one and PUTs the whole document back. Nothing is written
// on any failure before the PUT.
Result<void> write_item_set(const state::LcuState& lcu, std::int64_t champion_id,
                            std::string_view title, std::string_view uid, nlohmann::json blocks,
                            const util::Clock& clock = util::SystemClock::instance());

}  // namespace vorn::lcu::loadouts
