/*
 * Resolves a champion id to a site key by falling through its sources: one that is absent,
 * unreadable or without a valid alias simply hands over to the next, and its own error text is
 * dropped. alias_from_summary serves both the summary file and the client's answer, since it
 * accepts a list of champions as well as a single object. Each key passes normalize_champion_key
 * before it is returned.
 */
#include "lcu/ranked_rift/champion_key.h"

#include "json/parse.h"
#include "lcu/loadouts/helpers.h"
#include "lcu/ranked_rift/page.h"
#include "util/files.h"

namespace vorn::lcu::ranked_rift {

Result<std::string> normalize_champion_key(std::string_view text) {
  return loadouts::normalize_champion_key(text);
}

Result<nlohmann::json> read_json_file(const std::filesystem::path& path) {
  VORN_TRY(text, util::read_file(path));
  return json::parse(text);
}

std::optional<std::string> alias_from_summary(const nlohmann::json& document,
                                              std::int64_t champion_id) {
  const nlohmann::json* taken = nullptr;
  if (document.is_array()) {
    for (const auto& e : document) {
      if (!e.is_object()) continue;
      auto id = e.find("id");
      // as_integer gives an empty optional for a non-integer id, which never equals champion_id,
      // so such entries are passed over.
      if (id != e.end() && as_integer(*id) == champion_id) {
        taken = &e;
        break;
      }
    }
  } else {
    if (document.is_object()) {
      auto id = document.find("id");
      if (id != document.end()) {
        // A single object is refused only when it carries a different integer id. With no readable
        // id it is taken to describe the requested champion.
        if (auto n = as_integer(*id); n && *n != champion_id) return std::nullopt;
      }
    }
    taken = &document;
  }
  if (!taken || !taken->is_object()) return std::nullopt;
  auto alias = taken->find("alias");
  // "key" is consulted only when "alias" is absent; an alias that is not a string ends the lookup.
  if (alias == taken->end()) alias = taken->find("key");
  if (alias == taken->end() || !alias->is_string()) return std::nullopt;
  auto key = normalize_champion_key(alias->get_ref<const std::string&>());
  if (!key) return std::nullopt;
  return *key;
}

Result<std::string> resolve_champion_key(const std::filesystem::path& data_dir,
                                         const state::LcuState& lcu, std::int64_t champion_id,
                                         std::optional<std::string_view> given_key) {
  const auto unknown = [] { return std::unexpected(std::string(kChampionUnknown)); };
  if (given_key) {
    // An invalid given key is not an error, it only moves on to the id. A valid one is returned
    // without comparing it with champion_id, and works even when that id is below 1.
    if (auto key = normalize_champion_key(*given_key)) return *key;
  }
  if (champion_id < 1) return unknown();
  if (auto summary = read_json_file(data_dir / "champion-summary-zh_cn.json")) {
    if (auto key = alias_from_summary(*summary, champion_id)) return *key;
  }
  auto client = lcu.client();
  if (!client) return unknown();
  auto answer = client->get_json("/lol-game-data/assets/v1/champions/" +
                                 std::to_string(champion_id) + ".json");
  if (!answer) return unknown();
  if (auto key = alias_from_summary(*answer, champion_id)) return *key;
  return unknown();
}

}  // namespace vorn::lcu::ranked_rift
