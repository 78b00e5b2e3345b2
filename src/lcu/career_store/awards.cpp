// Award picks, writing a game's awards and the claims of the award filling.
#include "lcu/career_store/awards.h"

#include "lcu/career_store/internal.h"
#include "util/saturating.h"

namespace vorn::lcu::career_store {
namespace {

double kda_ratio(const api::MatchParticipantDto& p) {
  return static_cast<double>(util::saturating_add(p.kills, p.assists)) /
         static_cast<double>(std::max<std::int64_t>(p.deaths, 1));
}

bool better(const api::MatchParticipantDto& candidate, const api::MatchParticipantDto& best) {
  if (candidate.performance_score != best.performance_score)
    return candidate.performance_score > best.performance_score;
  if (candidate.damage_to_champions != best.damage_to_champions)
    return candidate.damage_to_champions > best.damage_to_champions;
  return kda_ratio(candidate) > kda_ratio(best);
}

std::optional<api::MatchParticipantDto> pick(
    const std::vector<api::MatchParticipantDto>& participants, bool winners) {
  const api::MatchParticipantDto* best = nullptr;
  for (const auto& p : participants) {
    if (p.win != winners || !(p.performance_score > 0)) continue;
    if (!best || better(p, *best)) best = &p;
  }
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace

std::optional<api::MatchParticipantDto> pick_mvp(
    const std::vector<api::MatchParticipantDto>& participants) {
  return pick(participants, true);
}

std::optional<api::MatchParticipantDto> pick_svp(
    const std::vector<api::MatchParticipantDto>& participants) {
  return pick(participants, false);
}

Result<void> CareerStore::hydrate_awards(const api::MatchDetailDto& detail) {
  // No stored row can carry a game id beyond the signed range: nothing to write.
  auto id = storable_game_id(detail.game_id);
  if (!id) return {};
  // Only award and award_checked change: no page totals read them, so the
  // kept totals stay (the page rows, which show the award, are always read).
  return with_db([&](db::Database& db) -> Result<void> {
    VORN_TRY(tx, db::Transaction::begin_write(db));
    VORN_TRY_VOID(
        db.run("UPDATE player_matches SET award=NULL, award_checked=1 WHERE game_id=?1", *id));
    if (detail.game_duration >= 300) {
      VORN_TRY(
          remake,
          db.query_i64("SELECT COALESCE(MAX(remake),0) FROM player_matches WHERE game_id=?1", *id));
      if (remake.value_or(0) == 0) {
        const std::pair<const char*, std::optional<api::MatchParticipantDto>> picks[] = {
            {"mvp", pick_mvp(detail.participants)}, {"svp", pick_svp(detail.participants)}};
        for (const auto& [award, who] : picks) {
          if (!who || who->puuid.empty()) continue;
          VORN_TRY_VOID(db.run("UPDATE player_matches SET award=?1 WHERE game_id=?2 AND puuid=?3",
                               award, *id, who->puuid));
        }
      }
    }
    return tx.commit();
  });
}

std::vector<std::uint64_t> claim_new_ids(const std::vector<std::uint64_t>& ids,
                                         std::set<std::uint64_t>& set) {
  std::vector<std::uint64_t> claimed;
  for (std::uint64_t id : ids)
    if (set.insert(id).second) claimed.push_back(id);
  return claimed;
}

Result<std::vector<std::uint64_t>> CareerStore::claim_award_hydration(
    const std::vector<std::uint64_t>& ids) {
  std::lock_guard lock(award_mutex_.mutex);
  if (award_mutex_.poisoned) return std::unexpected(std::string(kAwardLockPoisoned));
  try {
    return claim_new_ids(ids, award_hydrating_);
  } catch (...) {
    award_mutex_.poisoned = true;
    return std::unexpected(std::string(kAwardLockPoisoned));
  }
}

void CareerStore::release_award_hydration(std::uint64_t game_id) {
  std::lock_guard lock(award_mutex_.mutex);
  if (!award_mutex_.poisoned) award_hydrating_.erase(game_id);
}

Result<std::vector<std::uint64_t>> CareerStore::unchecked_award_games(
    std::string_view puuid, const std::vector<std::uint64_t>& ids) {
  return with_db([&](db::Database& db) -> Result<std::vector<std::uint64_t>> {
    std::vector<std::uint64_t> out;
    VORN_TRY(stmt,
             db.prepare("SELECT award_checked FROM player_matches WHERE puuid=?1 AND game_id=?2"));
    for (std::uint64_t game_id : ids) {
      auto id = storable_game_id(game_id);
      if (!id) {  // cannot be stored, so it has no row: unchecked
        out.push_back(game_id);
        continue;
      }
      stmt.reset();
      VORN_TRY_VOID(stmt.bind_all(puuid, *id));
      VORN_TRY(row, stmt.step());
      if (!row) {
        out.push_back(game_id);
        continue;
      }
      VORN_TRY(checked, stmt.column_i64(0));
      if (checked == 0) out.push_back(game_id);
    }
    return out;
  });
}

// ---- AwardClaim ----

struct AwardClaim::State {
  std::shared_ptr<CareerStore> store;
  std::vector<std::uint64_t> ids;
  std::set<std::uint64_t> held;
  std::mutex mutex;
  ~State() {
    for (std::uint64_t id : held) store->release_award_hydration(id);
  }
};

const std::vector<std::uint64_t>& AwardClaim::ids() const {
  return state_->ids;
}

void AwardClaim::release(std::uint64_t game_id) {
  std::lock_guard lock(state_->mutex);
  if (state_->held.erase(game_id) > 0) state_->store->release_award_hydration(game_id);
}

Result<AwardClaim> CareerStore::claim_awards(const std::vector<std::uint64_t>& ids) {
  VORN_TRY(claimed, claim_award_hydration(ids));
  auto state = std::make_shared<AwardClaim::State>();
  state->store = shared_from_this();
  state->held.insert(claimed.begin(), claimed.end());
  state->ids = std::move(claimed);
  return AwardClaim(std::move(state));
}

}  // namespace vorn::lcu::career_store
