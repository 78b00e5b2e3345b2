#pragma once
// How the career code reaches the League client: a source that hands out a GET
// function of the client in use, asked anew by every step that needs one.
#include <expected>
#include <functional>
#include <string>

#include "lcu/api/requests.h"
#include "util/result.h"

namespace vorn::lcu::api {

// A ready GET function, or the client error's display text
// ("[disconnected] LCU is not connected" when no client is connected).
using ClientSource = std::function<Result<JsonGetter>()>;

inline constexpr const char* kCurrentSummonerPath = "/lol-summoner/v1/current-summoner";
inline constexpr const char* kSummonerByNamePath = "/lol-summoner/v1/summoners";

}  // namespace vorn::lcu::api
