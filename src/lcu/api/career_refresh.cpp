/*
 * Validates a refresh request and moves the sync into a background task. The lease is taken last,
 * so a blank target, a missing client or an unknown player returns without holding one.
 */
#include "lcu/api/career_refresh.h"

#include "lcu/api/career_sync.h"
#include "util/unicode_space.h"

namespace vorn::lcu::api {

Result<void> refresh_career(const host::App& app, const ClientSource& client,
                            const std::shared_ptr<career_store::CareerStore>& store,
                            std::string_view target_puuid) {
  // Copied out of the view because the task outlives the caller's text.
  const std::string target(util::trim_unicode_space(target_puuid));
  if (target.empty()) return std::unexpected(std::string("career target missing"));
  VORN_TRY(get, client());
  VORN_TRY(player, store->get_player(target));
  if (!player) return std::unexpected(std::string("cached player not found"));
  VORN_TRY(lease, store->begin_sync_lease(target));
  // No lease counts as success, and no second task is started.
  if (!lease) return {};
  // The task owns the lease; a task the runtime drops still ends the sync's claim.
  app.runtime().spawn([app, get = std::move(get), profile = player->profile, target, store,
                       lease = std::move(*lease)]() mutable {
    career_sync_task(app, std::move(get), std::move(profile), std::move(target), store,
                     std::move(lease));
  });
  return {};
}

}  // namespace vorn::lcu::api
