#pragma once
// The background filling of MVP/SVP awards for games a career page showed.
#include <memory>
#include <stop_token>
#include <string>

#include "host/app.h"
#include "lcu/api/requests.h"
#include "lcu/career_store.h"

namespace vorn::lcu::api {

// For each claimed game, in order: its detail (stored when complete, else the
// client's), then its awards; a failure is logged and the next game follows.
// Each id is released when its game is done, and whatever is left when the
// task ends early. Once `stop` is requested no further game starts. Returns
// true when at least one game's awards were stored.
bool fill_awards(const JsonGetter& get, career_store::CareerStore& store,
                 career_store::AwardClaim& claim, std::stop_token stop = {});

// fill_awards, then "career://updated" with the puuid when a game was filled.
// Never throws.
void award_hydration_task(host::App app, career_store::AwardClaim claim, JsonGetter get,
                          std::string puuid, std::shared_ptr<career_store::CareerStore> store);

}  // namespace vorn::lcu::api
