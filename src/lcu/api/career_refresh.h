#pragma once
// refresh_career: starts the background history sync of a stored player.
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "host/app.h"
#include "lcu/api/client_source.h"
#include "lcu/career_store.h"
#include "util/result.h"

namespace vorn::lcu::api {

// Replies at once; the sync task runs on `app`'s runtime and reports its end
// through "career://updated". A sync of the player already running is no error.
Result<void> refresh_career(const host::App& app, const ClientSource& client,
                            const std::shared_ptr<career_store::CareerStore>& store,
                            std::string_view target_puuid);

}  // namespace vorn::lcu::api
