#pragma once
// One GET of a statistics-site page through the site's client
// (web/stats_site.h: the setting VORN_STATS_SITE_URL, the fixed headers, a
// 32 MiB body cap, redirects followed only to the configured host), after the
// request gate, within the state's time limit. The body comes back as UTF-8
// text, invalid sequences replaced by U+FFFD.
//
// Errors: "recommendation request failed: " (nothing or no status came back,
// a refused redirect, no address configured), "recommendation response
// failed: " (status 400 to 599) or "recommendation response decode failed: "
// (the body could not be read, or ran past the cap), each with the reason.
#include <string>
#include <string_view>

#include "modes/aram/mayhem/recommendations/state.h"
#include "util/result.h"

namespace vorn::modes::aram::mayhem::recommendations {

inline constexpr std::string_view kModePagePath = "/zh-cn/lol/modes/aram-mayhem";

// "/zh-cn/lol/modes/aram-mayhem/KEY/augments"; the key has passed the key rule.
std::string champion_page_path(std::string_view key);

// `path` on the statistics site (the path starts with "/").
Result<std::string> fetch_page(MayhemRecommendationState& state, std::string_view path);

}  // namespace vorn::modes::aram::mayhem::recommendations
