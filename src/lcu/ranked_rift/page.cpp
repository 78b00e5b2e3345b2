/*
 * Gives the ranked commands their access to the statistics site, with their own error texts, and
 * the strict number conversions used when reading JSON. A missing site address is not reported
 * when settings are read: it travels as an error inside StatsSite until fetch_page hands it to the
 * client.
 */
#include "lcu/ranked_rift/page.h"

#include <limits>

#include "web/settings.h"
#include "web/stats_site.h"

namespace vorn::lcu::ranked_rift {

namespace {

// An unset and an invalid site address share one text, so the message does not tell them apart.
constexpr web::StatsSiteTexts kPageTexts{
    .failures = {.request = "推荐数据请求失败：{reason}",
                 .status = "推荐数据响应失败：{status}",
                 .body = "推荐数据解析失败：{reason}"},
    .not_set = web::kStatsSiteNotConfigured,
    .invalid = web::kStatsSiteNotConfigured,
};

}  // namespace

StatsSite stats_site_from_env() {
  StatsSite site;
  site.base = web::stats_site_base(kPageTexts);
  site.image_base = web::base_url_setting(kStatsImageUrlEnv).value_or("");
  return site;
}

Result<std::string> fetch_page(const StatsSite& site, std::string_view path) {
  const web::StatsSiteClient client({kPageTexts, web::kChineseThenEnglish, site.timeout},
                                    site.base);
  return client.get(path, site.stop);
}

std::optional<std::int64_t> as_integer(const nlohmann::json& v) {
  // Must come before the signed test, because is_number_integer is also true for unsigned values.
  // Otherwise 9223372036854775808, one above the signed maximum, would be converted to a negative
  // number instead of being rejected.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

// Integers beyond 2^53 may be rounded, since a double cannot hold all of them exactly.
std::optional<double> as_real(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return static_cast<double>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<double>(v.get<std::int64_t>());
  if (v.is_number_float()) return v.get<double>();
  return std::nullopt;
}

}  // namespace vorn::lcu::ranked_rift
