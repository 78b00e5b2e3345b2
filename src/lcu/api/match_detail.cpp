#include "lcu/api/match_detail.h"

#include <fmt/format.h>

#include "lcu/api/answer_readers.h"

namespace vorn::lcu::api {
namespace {

constexpr const char* kDisconnected = "[disconnected] LCU is not connected";

}  // namespace

bool is_complete_detail(const MatchDetailDto& detail) {
  return !detail.teams.empty() && (detail.queue_id != 2400 || detail.has_augment_data);
}

Result<MatchDetailDto> fetch_match_detail(const std::optional<JsonGetter>& get,
                                          career_store::CareerStore& store, std::uint64_t game_id) {
  auto stored = store.get_match_detail(game_id);
  // An unreadable stored copy only matters when there is nothing to replace it with.
  if (!stored && !get) return std::unexpected(stored.error());
  if (stored && *stored && is_complete_detail(**stored)) return std::move(**stored);
  if (!get) {
    if (*stored) return std::move(**stored);
    return std::unexpected(std::string(kDisconnected));
  }
  VORN_TRY(answer, (*get)(fmt::format("/lol-match-history/v1/games/{}", game_id), {}));
  VORN_TRY(detail, parse_match_detail(answer));
  // Stored under its own id, an answer about another game would replace that
  // game's detail; it is refused instead.
  if (detail.game_id != game_id)
    return std::unexpected(fmt::format("[invalid_response] detail of game {} answered for game {}",
                                       detail.game_id, game_id));
  VORN_TRY_VOID(store.save_match_detail(detail));
  return detail;
}

std::vector<std::uint64_t> page_game_ids(const std::vector<CareerMatchDto>& matches) {
  std::vector<std::uint64_t> ids;
  for (const auto& m : matches)
    if (!m.remake) ids.push_back(m.game_id);
  return ids;
}

}  // namespace vorn::lcu::api

namespace vorn::lcu::api {

Result<MatchDetailDto> get_match_detail(const std::optional<JsonGetter>& get,
                                        career_store::CareerStore& store, std::uint64_t game_id) {
  VORN_TRY(detail, fetch_match_detail(get, store, game_id));
  VORN_TRY_VOID(store.hydrate_awards(detail));
  return detail;
}

}  // namespace vorn::lcu::api
