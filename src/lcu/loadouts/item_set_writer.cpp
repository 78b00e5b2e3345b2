/*
 * Replaces one item set inside the summoner's item-set document and sends the whole document back.
 * The pure functions build the blocks and the set and edit the document's text; write_item_set
 * surrounds them with the requests: summoner id, document, then PUT. Numbers are checked on the
 * raw text before anything is written, because the document also carries sets this program did not
 * make. One process-wide lock covers the requests.
 */
#include "lcu/loadouts/item_set_writer.h"

#include <charconv>
#include <mutex>

#include "json/lenient.h"
#include "json/parse.h"
#include "json/skip.h"
#include "lcu/loadouts/helpers.h"
#include "lcu/loadouts/lcu_text.h"
#include "lcu/state.h"
#include "util/fifo_mutex.h"

namespace vorn::lcu::loadouts {
namespace {

constexpr std::string_view kCurrentSummonerPath = "/lol-summoner/v1/current-summoner";

// Held across the requests of one write; see the header. Each request has the
// client's 5 s time-out, so a waiter waits a bounded time, parking only its own
// task thread. Arrival order decides who writes first.
util::FifoMutex& item_set_lock() {
  // One lock serves all champions, since their sets live in the same document.
  static util::FifoMutex lock;
  return lock;
}

// Expects a token from a JSON text that has already parsed, so the one failure left for from_chars
// is a value out of range. 18446744073709551615 passes and 18446744073709551616 does not; negative
// values reach down to -9223372036854775808.
bool holds_integer_exactly(std::string_view token) {
  if (token.find_first_of(".eE") != std::string_view::npos) return true;  // a float anyway
  const char* first = token.data();
  const char* last = first + token.size();
  if (token.starts_with('-')) {
    std::int64_t i = 0;
    return std::from_chars(first, last, i).ec == std::errc{};
  }
  std::uint64_t u = 0;
  return std::from_chars(first, last, u).ec == std::errc{};
}

// True when every integer literal of the JSON text fits a signed or unsigned
// 64-bit value; the parser turns larger ones into rounded floats, which would
// be written back as other numbers. Numbers stand only outside strings.
bool integers_fit(std::string_view text) {
  const auto starts_number = [&](std::size_t i) {
    return text[i] == '-' || (text[i] >= '0' && text[i] <= '9');
  };
  for (std::size_t at = json::find_outside_strings(text, 0, starts_number);
       at != std::string_view::npos;) {
    // Signs belong to the token so that the exponent of 1e-5 is not taken for a new number. In
    // [12,-3] the first token ends at the comma and the next starts at the minus.
    std::size_t end = at + 1;
    while (end < text.size() &&
           std::string_view("0123456789.eE+-").find(text[end]) != std::string_view::npos)
      ++end;
    if (!holds_integer_exactly(text.substr(at, end - at))) return false;
    // The search resumes right after a number, which is outside any string, so
    // find_outside_strings starts from a correct state.
    at = json::find_outside_strings(text, end, starts_number);
  }
  return true;
}

}  // namespace

std::string rift_item_set_uid(std::int64_t champion_id) {
  return std::string(kRiftItemSetUidPrefix) + std::to_string(champion_id);
}

nlohmann::json item_set_block(std::string_view title, std::span<const std::int64_t> ids) {
  return {{"hideIfSummonerSpell", ""},
          {"items", block_items(ids)},
          {"showIfSummonerSpell", ""},
          {"type", title}};
}

nlohmann::json item_set_blocks(std::span<const BlockList> lists) {
  nlohmann::json blocks = nlohmann::json::array();
  // An empty list is dropped so that the set has no heading without items.
  for (const auto& list : lists)
    if (!list.ids.empty()) blocks.push_back(item_set_block(list.title, list.ids));
  return blocks;
}

nlohmann::json item_set_object(std::int64_t champion_id, std::string_view title,
                               std::string_view uid, nlohmann::json blocks) {
  // The explicit json::array calls fix these values as arrays instead of leaving that to the
  // library's reading of nested braces.
  return {{"associatedChampions", nlohmann::json::array({champion_id})},
          {"associatedMaps", nlohmann::json::array({kRiftMapId})},
          {"blocks", std::move(blocks)},
          {"map", "any"},
          {"mode", "any"},
          {"preferredItemSlots", nlohmann::json::array()},
          {"sortrank", 0},
          {"startedFrom", "blank"},
          {"title", title},
          {"type", "custom"},
          {"uid", uid}};
}

Result<nlohmann::json> edited_item_set_document(std::string_view document, nlohmann::json set,
                                                std::string_view uid, std::int64_t timestamp_ms) {
  // Parsing comes first because integers_fit relies on well-formed JSON. The check then needs the
  // original text, as the parsed document no longer shows which integers were rounded.
  auto doc = json::parse(document);
  if (!doc) return std::unexpected(error::LcuError::invalid_response(doc.error()).text());
  if (!integers_fit(document)) return short_error(kBadItemSetDocument);
  auto sets = doc->is_object() ? doc->find("itemSets") : doc->end();
  // The object test stands first so that `sets` is not dereferenced for a document that is an
  // array or a plain value.
  if (!doc->is_object() || sets == doc->end() || !sets->is_array())
    return short_error(kBadItemSetDocument);
  // Removing before appending leaves exactly one set with this uid, even if the document held
  // several. The array is replaced inside the document, so `sets` still refers to it; the new set
  // lands at the end.
  remove_item_sets_with_uid(*sets, uid);
  sets->push_back(std::move(set));
  (*doc)["timestamp"] = timestamp_ms;
  return std::move(*doc);
}

Result<void> write_item_set(const state::LcuState& lcu, std::int64_t champion_id,
                            std::string_view title, std::string_view uid, nlohmann::json blocks,
                            const util::Clock& clock) {
  auto client = lcu.client();
  if (!client) return error::failure(client.error());
  nlohmann::json set = item_set_object(champion_id, title, uid, std::move(blocks));

  // Taken after the set is built, so that waiting writers are held up by the requests and the edit
  // alone. The guard releases it on every return below.
  std::lock_guard guard(item_set_lock());
  // Asked anew for each write, so that the document belongs to whoever is logged in now and not to
  // an earlier account.
  auto summoner = client->get_json(kCurrentSummonerPath);
  if (!summoner) return error::failure(summoner.error());
  auto summoner_id = json::as_i64(json::member(*summoner, "summonerId"));
  if (!summoner_id) return short_error("无法读取当前召唤师编号");

  const std::string path = "/lol-item-sets/v1/item-sets/" + std::to_string(*summoner_id) + "/sets";
  // Fetched as text, not through get_json, since the integer check needs the digits as the client
  // sent them.
  auto text = get_text(*client, path);
  if (!text) return error::failure(text.error());
  // The clock is read here, after any wait for the lock, so the timestamp is the moment of the
  // edit and not of the command.
  VORN_TRY(doc, edited_item_set_document(*text, std::move(set), uid, now_ms(clock)));
  // The PUT carries the other sets and the remaining keys as they were read. Its failure gets a
  // prefix of its own, which sets it apart from a failed read.
  if (auto r = client->put_json(path, doc); !r)
    return std::unexpected("装备页写入失败：" + r.error().text());
  return {};
}

}  // namespace vorn::lcu::loadouts
