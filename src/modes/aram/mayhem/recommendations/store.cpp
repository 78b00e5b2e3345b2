/*
 * Answers the two commands from the cache files and keeps those files up to date. An answer reads
 * its file, tests its age and, when it is stale, claims a refresh key and spawns a task that
 * fetches, parses and writes a new record. The claim travels with that task and is given up before
 * the update event goes out, so a listener that asks again at once can start another refresh.
 * Without a readable file the same refresh function runs inside the command, whose caller then
 * gets its record or its error.
 */
#include "modes/aram/mayhem/recommendations/store.h"

#include "logging/log.h"
#include "modes/aram/mayhem/recommendations/cache_files.h"
#include "modes/aram/mayhem/recommendations/champion_key.h"
#include "modes/aram/mayhem/recommendations/page_fetch.h"
#include "modes/aram/mayhem/recommendations/parsers.h"
#include "util/cache_age.h"
#include "util/cached_file.h"

namespace vorn::modes::aram::mayhem::recommendations {
namespace {

using StatePtr = std::shared_ptr<MayhemRecommendationState>;

std::string champion_refresh_key(std::string_view key) {
  return "champion:" + std::string(key);
}

// The runtime keeps tasks as copyable functions; the claim rides in a
// shared_ptr, so it is freed with the task whether it ran or was dropped.
template <class Body>
void spawn_claimed(host::App& app, RefreshClaim claim, Body body) {
  // A claim can only be moved, while a copyable function needs copyable captures; copies of the
  // task share this one claim.
  auto held = std::make_shared<RefreshClaim>(std::move(claim));
  app.runtime().spawn([held = std::move(held), body = std::move(body)]() mutable {
    // Takes the claim out of the shared holder, so the key is freed when the body lets go of it
    // and not when the runtime destroys the task. The holder is empty afterwards, so the task can
    // run only once.
    auto claim = std::move(*held);
    held.reset();
    body(std::move(claim));
  });
}

// The command's rules for one of its files: the copy answers at once, marked
// stale when old (the stored mark is replaced), and a stale copy starts at most
// one background refresh (`refresh_later`). Without a readable file the caller
// refreshes at once, claiming no key.
template <class R>
util::CachedFile<R> answer_file(std::filesystem::path path,
                                Result<R> (*read)(const std::filesystem::path&), const char* what) {
  // is_fresh and refresh_later are left unset here; each answer function fills them in before it
  // calls load_cached.
  return {
      .path = std::move(path),
      .read = [read, what](const std::filesystem::path& p) -> Result<R> {
        auto record = read(p);
        if (!record) {
          VORN_LOG_DEBUG("VORN", "mayhem {} cache unusable: {}", what, record.error());
          return record;
        }
        record->stale = false;
        return record;
      },
      .waiting = util::Waiting::None,
  };
}

}  // namespace

bool is_stale_at(std::int64_t updated_at_ms, std::int64_t now_ms) {
  // The helper takes the current time first, the reverse of this function's order, and both are
  // plain integers, so a swap would still compile. An age of 86,399,999 ms is fresh, 86,400,000 ms
  // is stale.
  return !util::is_fresh_age(now_ms, updated_at_ms, kStaleAfterMs);
}

bool ranking_is_stale(const MayhemRankingDto& ranking, std::int64_t now_ms) {
  return is_stale_at(ranking.updated_at, now_ms) || ranking.augment_suitability.empty();
}

Result<MayhemRankingDto> refresh_ranking(MayhemRecommendationState& state) {
  // Both lists come from one page and both must parse before anything is written, so a failed
  // fetch or parse leaves the previous ranking.json in place.
  VORN_TRY(page, fetch_page(state, kModePagePath));
  VORN_TRY(champions, parse_champion_ranking(page));
  VORN_TRY(suitability, parse_augment_suitability(page));
  // Stamped after the fetch and the parsing, so time spent waiting at the gate does not count
  // towards the record's age.
  MayhemRankingDto ranking{std::move(champions), std::move(suitability), state.clock().wall_ms(),
                           false};
  VORN_TRY_VOID(write_ranking(ranking_file_path(state.cache_dir()), ranking));
  return ranking;
}

Result<MayhemChampionRecommendationsDto> refresh_champion(MayhemRecommendationState& state,
                                                          std::string_view key) {
  // The path comes first because it can fail: a key that it refuses costs no request and never
  // reaches the page address.
  VORN_TRY(file, champion_file_path(state.cache_dir(), key));
  VORN_TRY(page, fetch_page(state, champion_page_path(key)));
  VORN_TRY(augments, parse_augment_recommendations(page));
  MayhemChampionRecommendationsDto record{std::string(key), std::move(augments),
                                          state.clock().wall_ms(), false};
  VORN_TRY_VOID(write_champion(file, record));
  return record;
}

Result<std::string> champion_ranking_answer(host::App& app, StatePtr state) {
  auto file =
      answer_file<MayhemRankingDto>(ranking_file_path(state->cache_dir()), read_ranking, "ranking");
  // These lambdas capture locals by reference, which holds because load_cached gets them only for
  // the length of this call. The spawned task outlives it and therefore copies state; app must
  // outlive the task.
  file.is_fresh = [&](const MayhemRankingDto& ranking) {
    return !ranking_is_stale(ranking, state->clock().wall_ms());
  };
  file.refresh_later = [&] {
    // No claim means that a refresh of the ranking is already in flight, and the stale copy is
    // answered without starting a second one.
    if (auto claim = state->try_claim_refresh(std::string(kRankingRefreshKey))) {
      spawn_claimed(app, std::move(*claim), [&app, state](RefreshClaim c) {
        ranking_refresh_task(app, state, std::move(c));
      });
    }
  };
  VORN_TRY(ranking, util::load_cached<MayhemRankingDto>(file, [&]() -> Result<MayhemRankingDto> {
             return refresh_ranking(*state);
           }));
  return ranking_reply(ranking);
}

Result<std::string> champion_recommendations_answer(host::App& app, StatePtr state,
                                                    std::string_view champion_key) {
  // The normalised key is used for the path, the refresh key and the page alike, so spellings that
  // normalise to the same text share one file and one refresh.
  const std::string key = normalize_champion_key(champion_key);
  VORN_TRY(path, champion_file_path(state->cache_dir(), key));
  auto file = answer_file<MayhemChampionRecommendationsDto>(path, read_champion, "champion");
  file.is_fresh = [&](const MayhemChampionRecommendationsDto& record) {
    return !is_stale_at(record.updated_at, state->clock().wall_ms());
  };
  file.refresh_later = [&] {
    if (auto claim = state->try_claim_refresh(champion_refresh_key(key))) {
      // The key is copied into the task, since the local string is gone once the answer has been
      // returned.
      spawn_claimed(app, std::move(*claim), [&app, state, key](RefreshClaim c) {
        champion_refresh_task(app, state, key, std::move(c));
      });
    }
  };
  VORN_TRY(record, util::load_cached<MayhemChampionRecommendationsDto>(
                       file, [&]() -> Result<MayhemChampionRecommendationsDto> {
                         return refresh_champion(*state, key);
                       }));
  return champion_reply(record);
}

void ranking_refresh_task(host::App& app, StatePtr state, RefreshClaim claim) {
  bool ok = false;
  try {
    // Only success is kept. A failed refresh drops its error text and sends no event, and the next
    // stale answer can claim the key again.
    ok = refresh_ranking(*state).has_value();
  } catch (...) {  // a task body never lets an exception out
  }
  { auto done = std::move(claim); }  // the key is free before the event
  if (ok) app.emit(kUpdatedEvent, std::string(kRankingRefreshKey));
}

void champion_refresh_task(host::App& app, StatePtr state, std::string key, RefreshClaim claim) {
  bool ok = false;
  try {
    ok = refresh_champion(*state, key).has_value();
  } catch (...) {
  }
  { auto done = std::move(claim); }
  // The event carries the bare champion key, without the "champion:" prefix that the refresh key
  // has.
  if (ok) app.emit(kUpdatedEvent, key);
}

void ranking_startup_task(host::App& app, StatePtr state) {
  try {
    strip_source_urls(state->cache_dir());
    auto ranking = read_ranking(ranking_file_path(state->cache_dir()));
    // Age is not tested here: a ranking three days old with both lists filled ends the task, and
    // its refresh waits for the first command that finds it stale.
    if (ranking && !ranking->champions.empty() && !ranking->augment_suitability.empty()) return;
    auto claim = state->try_claim_refresh(std::string(kRankingRefreshKey));
    // A command may have claimed the ranking since start-up; its refresh then does the work.
    if (!claim) return;
    // Called directly, so the refresh runs within this same task and takes over the claim.
    ranking_refresh_task(app, std::move(state), std::move(*claim));
  } catch (...) {
  }
}

void spawn_ranking_startup_task(host::App& app, StatePtr state) {
  app.runtime().spawn([&app, state = std::move(state)]() { ranking_startup_task(app, state); });
}

}  // namespace vorn::modes::aram::mayhem::recommendations
