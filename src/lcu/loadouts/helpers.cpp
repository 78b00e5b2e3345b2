/*
 * Cleans up the texts that arrive with a command and builds the small JSON pieces the writers
 * need. Names are trimmed and stripped of control characters, lanes and champion keys are reduced
 * to one canonical spelling, and item-set lists are filtered or built. Apart from the clock
 * reading, results depend on the arguments alone.
 */
#include "lcu/loadouts/helpers.h"

#include <string>

#include "json/compact.h"
#include "util/ascii.h"
#include "util/unicode_space.h"
#include "util/utf8.h"

namespace vorn::lcu::loadouts {
namespace {

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string keep_printable(std::string_view chars, std::size_t max_chars) {
  std::string out;
  std::size_t kept = 0;
  // Only kept characters count towards the limit: "a", U+0001, "b", "c" with a limit of 2 gives
  // "ab". The position moves on by the decoded length for dropped characters too, or the loop
  // would stall on the first control character.
  for (std::size_t pos = 0; pos < chars.size() && kept < max_chars;) {
    auto d = util::utf8::decode_at(chars, pos);
    if (!is_control(d.scalar)) {
      // Valid sequences are copied byte for byte and ill-formed ones replaced, so the result is
      // well-formed UTF-8 whatever came in.
      if (d.valid)
        out.append(chars.substr(pos, d.length));
      else
        util::utf8::append(out, U'\uFFFD');
      ++kept;
    }
    pos += d.length;
  }
  return out;
}

std::string sanitize_name(std::string_view text, std::size_t max_chars) {
  // Trimming comes first so that outer white space does not use up the character limit. A text of
  // nothing but spaces and control characters comes out empty, which the apply commands reject.
  return keep_printable(util::trim_unicode_space(text), max_chars);
}

std::string_view normalize_position(std::string_view text) {
  // The returned views refer to string literals and not to the local `t`, so they outlive the
  // call. " jug " becomes "JUNGLE".
  const std::string t = util::ascii_upper(util::trim_unicode_space(text));
  if (t == "TOP") return "TOP";
  if (t == "JUG" || t == "JUNGLE") return "JUNGLE";
  if (t == "BOT" || t == "ADC" || t == "BOTTOM") return "BOTTOM";
  if (t == "SUP" || t == "SUPPORT" || t == "UTILITY") return "UTILITY";
  return "MIDDLE";
}

Result<std::string> normalize_champion_key(std::string_view text) {
  std::string key = util::ascii_lower(util::trim_unicode_space(text));
  if (key.empty()) return short_error(kChampionKeyUnavailable);
  // The alias is applied before the key names a file or a page, so both spellings share one cache
  // file.
  if (key == "monkeyking") key = "wukong";
  if (key.size() > kMaxChampionKeyBytes) return short_error(kChampionKeyUnavailable);
  // Anything but ASCII letters and digits is refused, not stripped: "Kai'Sa" fails at the
  // apostrophe instead of becoming "kaisa".
  for (char c : key) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
      return short_error(kChampionKeyUnavailable);
  }
  return key;
}

std::int64_t now_ms(const util::Clock& clock) {
  const std::int64_t ms = clock.wall_ms();
  return ms < 0 ? 0 : ms;
}

std::unexpected<std::string> short_error(std::string_view message) {
  return std::unexpected(std::string(message));
}

// Callable only on an expiring result, because the label is moved out.
std::string ApplyResult::to_json() && {
  nlohmann::ordered_json j;
  j["applied"] = applied;
  j["label"] = std::move(label);
  return json::compact_text_lossy(j);
}

void remove_item_sets_with_uid(nlohmann::json& item_sets, std::string_view uid) {
  if (!item_sets.is_array()) return;
  nlohmann::json kept = nlohmann::json::array();
  for (auto& set : item_sets) {
    if (set.is_object()) {
      auto it = set.find("uid");
      // The type test must precede get_ref, which throws on a value that is not a string. A set
      // with a numeric uid is therefore kept.
      if (it != set.end() && it->is_string() && it->get_ref<const std::string&>() == uid) continue;
    }
    kept.push_back(std::move(set));
  }
  item_sets = std::move(kept);
}

nlohmann::json block_items(std::span<const std::int64_t> ids) {
  nlohmann::json items = nlohmann::json::array();
  for (std::int64_t id : ids) items.push_back({{"count", 1}, {"id", std::to_string(id)}});
  return items;
}

}  // namespace vorn::lcu::loadouts
