#include "lcu/api/career_sync.h"

#include <algorithm>
#include <limits>
#include <set>

#include "lcu/api/history_pages.h"
#include "lcu/api/player_snapshot.h"
#include "lcu/api/stop_aware_getter.h"
#include "logging/log.h"
#include "util/result.h"

namespace vorn::lcu::api {
namespace {

std::uint32_t saturating_index(std::uint64_t v) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// Where the newest pages ended.
struct NewestPages {
  std::uint32_t next_index = 0;  // the first index not read
  bool history_ended = false;    // a page came back short: nothing older exists
  std::size_t missing = 0;       // games that were not stored before
};

class HistorySync {
 public:
  HistorySync(const JsonGetter& get, std::string_view puuid, career_store::CareerStore& store)
      : get_(get), puuid_(puuid), store_(store), resets_at_start_(store.resets()) {}

  Result<HistoryPage> page(std::uint32_t beg_index) {
    return fetch_counted_history_page(
        get_, puuid_, beg_index, saturating_index(std::uint64_t{beg_index} + kHistoryPageSpan - 1));
  }

  Result<void> save(const HistoryPage& page) {
    if (page.games.empty()) return {};
    return store_.save_matches(puuid_, page.games);
  }

  // Pages from index 0 on while a whole page was new to the store.
  Result<NewestPages> read_newest() {
    NewestPages out;
    for (;;) {
      VORN_TRY(p, page(out.next_index));
      VORN_TRY(missing, career_store::missing_game_ids(p.games, store_, puuid_));
      VORN_TRY_VOID(save(p));
      out.missing += missing.size();
      out.next_index = saturating_index(std::uint64_t{out.next_index} + p.sent);
      reached_ = out.next_index;
      if (p.sent < kHistoryPageSpan) {
        out.history_ended = true;
        return out;
      }
      const bool all_new = missing.size() == p.games.size();
      if (!all_new || out.next_index > kSyncDepthLimit) return out;
    }
  }

  // Whether the page at the resume index `read_to` carries on the games read so
  // far: every game of it that is not stored is older than the oldest of the
  // `read_to` newest stored games. So an empty or unreadable page, one that holds
  // stored games (the resume index falls short by the unreadable entries stored
  // before it) and one of older games only all carry on.
  Result<bool> continues_stored(const HistoryPage& first, std::int64_t read_to) {
    if (first.games.empty()) return true;
    VORN_TRY(oldest, store_.stored_creation_at(puuid_, read_to - 1));
    if (!oldest) return true;
    VORN_TRY(missing, career_store::missing_game_ids(first.games, store_, puuid_));
    const std::set<std::uint64_t> unstored(missing.begin(), missing.end());
    return std::ranges::none_of(first.games, [&](const CareerMatchDto& g) {
      return unstored.contains(g.game_id) && g.game_creation >= *oldest;
    });
  }

  // Pages from `beg_index` on, `first` being the page at that index when it was
  // read already. True when the history ended, false at the depth limit.
  Result<bool> read_from(std::uint32_t beg_index, std::optional<HistoryPage> first) {
    for (;;) {
      VORN_TRY(p, first ? Result<HistoryPage>(std::move(*first)) : page(beg_index));
      first.reset();
      if (p.sent == 0) return true;
      VORN_TRY_VOID(save(p));
      reached_ = saturating_index(std::uint64_t{beg_index} + p.sent);
      if (p.sent < kHistoryPageSpan) return true;
      beg_index = saturating_index(std::uint64_t{beg_index} + p.sent);
      if (beg_index > kSyncDepthLimit) return false;
    }
  }

  // The rest of the history of a player not yet fully synced, behind the newest
  // pages. True when it reached the end of the history.
  Result<bool> resume(const NewestPages& newest, std::int64_t count_at_start) {
    VORN_TRY(now, store_.sync_progress(puuid_));
    const std::int64_t stored = std::max(now.match_count, count_at_start);
    // The stored games beyond the point an earlier sync read to (remembered after
    // its rescan) are not counted, so a gap is rescanned once, not on every sync.
    const std::int64_t read_to = std::max<std::int64_t>(stored - now.resume_offset, 0);
    const std::uint32_t resume_at = saturating_index(static_cast<std::uint64_t>(read_to));
    if (resume_at <= newest.next_index) return read_from(newest.next_index, std::nullopt);

    VORN_TRY(first, page(resume_at));
    VORN_TRY(continues, continues_stored(first, read_to));
    if (continues) return read_from(resume_at, std::move(first));
    VORN_LOG_INFO("VORN", "career sync rescans {} from index {}: stored games have a gap", puuid_,
                  newest.next_index);
    return read_from(newest.next_index, std::nullopt);
  }

  // Remembers how many stored games lie beyond the history read so far, for the
  // next sync's resume index.
  Result<void> remember_reach() {
    VORN_TRY(now, store_.sync_progress(puuid_));
    const std::int64_t beyond = std::max<std::int64_t>(now.match_count - reached_, 0);
    if (beyond == now.resume_offset) return {};
    return store_.set_resume_offset(puuid_, beyond);
  }

  SyncOutcome run(const SummonerProfileDto& profile) {
    RankInfoDto rank = rank_for_update(get_, store_, puuid_);
    auto progress = store_.sync_progress(puuid_);
    if (!progress) return failed(progress.error());
    CareerSummaryDto summary;
    summary.profile = profile;
    summary.rank = std::move(rank);
    if (auto saved = store_.save_career(summary, false); !saved) return failed(saved.error());

    auto newest = read_newest();
    if (!newest) return failed(newest.error());
    if (progress->fully_synced) {
      if (newest->missing > 0)
        VORN_LOG_INFO("VORN", "career sync found {} server matches missing from local cache",
                      newest->missing);
      return SyncOutcome{true, std::nullopt, false};
    }
    if (newest->history_ended) return SyncOutcome{true, std::nullopt, false};
    Result<bool> ended = false;
    if (newest->next_index <= kSyncDepthLimit) ended = resume(*newest, progress->match_count);
    // Also after a failure: the next sync resumes behind what was read.
    auto remembered = remember_reach();
    if (!ended) return failed(ended.error());
    if (!remembered) return failed(remembered.error());
    return SyncOutcome{*ended, std::nullopt, false};
  }

 private:
  SyncOutcome failed(std::string error) {
    if (store_.resets() != resets_at_start_) {
      // A clear deleted the player under the sync: its next write fails the
      // player's foreign key. Nothing failed that the person should be told of.
      VORN_LOG_DEBUG("VORN", "career sync for {} cancelled by a clear of the career data ({})",
                     puuid_, error);
      return SyncOutcome{false, std::nullopt, true};
    }
    VORN_LOG_WARN("VORN", "career sync failed for {}: {}", puuid_, error);
    return SyncOutcome{false, std::move(error), false};
  }

  const JsonGetter& get_;
  std::string puuid_;
  career_store::CareerStore& store_;
  const std::uint64_t resets_at_start_;
  // The history index right after the last page stored in order from the newest.
  std::uint32_t reached_ = 0;
};

}  // namespace

SyncOutcome run_history_sync(const JsonGetter& get, const SummonerProfileDto& profile,
                             std::string_view puuid, career_store::CareerStore& store) {
  try {
    return HistorySync(get, puuid, store).run(profile);
  } catch (const std::exception& e) {
    VORN_LOG_WARN("VORN", "career sync failed for {}: {}", puuid, e.what());
    return SyncOutcome{false, std::string(e.what()), false};
  } catch (...) {
    VORN_LOG_WARN("VORN", "career sync failed for {}: unexpected error", puuid);
    return SyncOutcome{false, std::string("unexpected error"), false};
  }
}

void career_sync_task(host::App app, JsonGetter get, SummonerProfileDto profile, std::string puuid,
                      std::shared_ptr<career_store::CareerStore> store,
                      career_store::SyncLease lease) {
  // Once the program stops, the next page request fails and the sync ends.
  const JsonGetter stoppable = stop_aware(std::move(get), app.runtime().stop_token());
  const SyncOutcome outcome = run_history_sync(stoppable, profile, puuid, *store);
  try {
    if (outcome.cancelled)
      lease.cancel();
    else
      (void)lease.finish(outcome.fully_synced, outcome.error);
  } catch (...) {
    // The lease's own end still takes the player out of the running syncs.
  }
  try {
    app.emit("career://updated", nlohmann::ordered_json(puuid));
  } catch (...) {
  }
}

}  // namespace vorn::lcu::api
