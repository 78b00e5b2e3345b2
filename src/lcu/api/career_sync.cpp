#include "lcu/api/career_sync.h"

#include <algorithm>
#include <limits>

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
      : get_(get), puuid_(puuid), store_(store) {}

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
      auto p = page(out.next_index);
      if (!p) return std::unexpected(p.error());
      auto missing = career_store::missing_game_ids(p->games, store_, puuid_);
      if (!missing) return std::unexpected(missing.error());
      if (auto s = save(*p); !s) return std::unexpected(s.error());
      out.missing += missing->size();
      out.next_index = saturating_index(std::uint64_t{out.next_index} + p->sent);
      if (p->sent < kHistoryPageSpan) {
        out.history_ended = true;
        return out;
      }
      const bool all_new = missing->size() == p->games.size();
      if (!all_new || out.next_index > kSyncDepthLimit) return out;
    }
  }

  // The creation time of the oldest stored game, none when nothing is stored.
  Result<std::optional<std::int64_t>> oldest_stored_creation(std::int64_t count) {
    if (count <= 0) return std::optional<std::int64_t>{};
    const auto last_page = saturating_index(static_cast<std::uint64_t>((count + 49) / 50));
    auto stored = store_.query_career_page(puuid_, last_page, 50, "all", "all");
    if (!stored) return std::unexpected(stored.error());
    if (stored->matches.empty()) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>(stored->matches.back().game_creation);
  }

  // Pages from `beg_index` on, `first` being the page at that index when it was
  // read already. True when the history ended, false at the depth limit.
  Result<bool> read_from(std::uint32_t beg_index, std::optional<HistoryPage> first) {
    for (;;) {
      Result<HistoryPage> p = first ? Result<HistoryPage>(std::move(*first)) : page(beg_index);
      first.reset();
      if (!p) return std::unexpected(p.error());
      if (p->sent == 0) return true;
      if (auto s = save(*p); !s) return std::unexpected(s.error());
      if (p->sent < kHistoryPageSpan) return true;
      beg_index = saturating_index(std::uint64_t{beg_index} + p->sent);
      if (beg_index > kSyncDepthLimit) return false;
    }
  }

  // The rest of the history of a player not yet fully synced, behind the newest
  // pages. True when it reached the end of the history.
  Result<bool> resume(const NewestPages& newest, std::int64_t count_at_start) {
    auto now = store_.sync_progress(puuid_);
    if (!now) return std::unexpected(now.error());
    const std::int64_t stored = std::max(now->match_count, count_at_start);
    const std::uint32_t resume_at =
        saturating_index(static_cast<std::uint64_t>(std::max<std::int64_t>(stored, 0)));
    if (resume_at <= newest.next_index) return read_from(newest.next_index, std::nullopt);

    // The stored games are the newest ones without a gap exactly when the game
    // at the resume index is older than every stored game.
    auto oldest = oldest_stored_creation(now->match_count);
    if (!oldest) return std::unexpected(oldest.error());
    auto first = page(resume_at);
    if (!first) return std::unexpected(first.error());
    const bool contiguous =
        *oldest && !first->games.empty() && first->games.front().game_creation < **oldest;
    if (contiguous) return read_from(resume_at, std::move(*first));
    VORN_LOG_INFO("VORN", "career sync rescans {} from index {}: stored games have a gap", puuid_,
                  newest.next_index);
    return read_from(newest.next_index, std::nullopt);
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
      return SyncOutcome{true, std::nullopt};
    }
    if (newest->history_ended) return SyncOutcome{true, std::nullopt};
    if (newest->next_index > kSyncDepthLimit) return SyncOutcome{false, std::nullopt};
    auto ended = resume(*newest, progress->match_count);
    if (!ended) return failed(ended.error());
    return SyncOutcome{*ended, std::nullopt};
  }

 private:
  SyncOutcome failed(std::string error) {
    VORN_LOG_WARN("VORN", "career sync failed for {}: {}", puuid_, error);
    return SyncOutcome{false, std::move(error)};
  }

  const JsonGetter& get_;
  std::string puuid_;
  career_store::CareerStore& store_;
};

}  // namespace

SyncOutcome run_history_sync(const JsonGetter& get, const SummonerProfileDto& profile,
                             std::string_view puuid, career_store::CareerStore& store) {
  try {
    return HistorySync(get, puuid, store).run(profile);
  } catch (const std::exception& e) {
    VORN_LOG_WARN("VORN", "career sync failed for {}: {}", puuid, e.what());
    return SyncOutcome{false, std::string(e.what())};
  } catch (...) {
    VORN_LOG_WARN("VORN", "career sync failed for {}: unexpected error", puuid);
    return SyncOutcome{false, std::string("unexpected error")};
  }
}

void career_sync_task(host::App app, JsonGetter get, SummonerProfileDto profile, std::string puuid,
                      std::shared_ptr<career_store::CareerStore> store,
                      career_store::SyncLease lease) {
  // Once the program stops, the next page request fails and the sync ends.
  const JsonGetter stoppable = stop_aware(std::move(get), app.runtime().stop_token());
  const SyncOutcome outcome = run_history_sync(stoppable, profile, puuid, *store);
  try {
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
