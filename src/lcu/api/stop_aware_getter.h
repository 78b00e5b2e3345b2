#pragma once
// A getter that makes no request once the program stops: long tasks (the
// history sync, the award filling) read page after page through it, so they
// end at the next request instead of reading on after quit.
#include <stop_token>
#include <string>

#include "lcu/api/requests.h"
#include "util/result.h"

namespace vorn::lcu::api {

inline constexpr const char* kStoppedText = "stopped";

inline JsonGetter stop_aware(JsonGetter get, std::stop_token stop) {
  return [get = std::move(get), stop](const std::string& path,
                                      const QueryPairs& query) -> Result<nlohmann::json> {
    if (stop.stop_requested()) return std::unexpected(std::string(kStoppedText));
    return get(path, query);
  };
}

}  // namespace vorn::lcu::api
