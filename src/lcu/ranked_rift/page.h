#pragma once
// The statistics site as the ranked commands read it: its settings and one GET
// of a page through the site's client (web/stats_site.h). The page data and its
// rows are read with web/flight_text.h and web/flight_rows.h.
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace vorn::lcu::ranked_rift {

inline constexpr const char* kStatsImageUrlEnv = "VORN_STATS_IMAGE_URL";
inline constexpr std::chrono::milliseconds kPageTimeout{18'000};

// Where the ranked pages come from. Settings are read once per command call.
struct StatsSite {
  Result<std::string> base;  // the site's base address, or why it is not configured
  std::string image_base;    // the image host's base address; "" when not set or invalid
  std::chrono::milliseconds timeout = kPageTimeout;  // whole request, body included
  std::stop_token stop;
};

// VORN_STATS_SITE_URL (no default) and VORN_STATS_IMAGE_URL (no default).
StatsSite stats_site_from_env();

// GET of site.base + `path` with the site's three headers, redirects only to
// the site's host. The page text (repaired UTF-8) or "推荐数据请求失败：…",
// "推荐数据响应失败：…", "推荐数据解析失败：…" (over 32 MiB included); a client
// that cannot be built gives its own text. Without a configured site nothing
// is connected.
Result<std::string> fetch_page(const StatsSite& site, std::string_view path);

// "number as integer": written without fraction and exponent, in the signed
// 64-bit range.
std::optional<std::int64_t> as_integer(const nlohmann::json& v);
// "number as real": any number as a double.
std::optional<double> as_real(const nlohmann::json& v);

}  // namespace vorn::lcu::ranked_rift
