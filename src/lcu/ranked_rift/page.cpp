#include "lcu/ranked_rift/page.h"

#include <limits>

#include "util/utf8.h"
#include "web/fetch.h"
#include "web/flight_rows.h"
#include "web/flight_text.h"

namespace vorn::lcu::ranked_rift {

StatsSite stats_site_from_env() {
  StatsSite site;
  auto base = web::base_url_setting(kStatsSiteUrlEnv);
  if (base) {
    site.base = std::move(*base);
  } else {
    site.base =
        std::unexpected(std::string("statistics site not configured (") + kStatsSiteUrlEnv + ")");
  }
  site.image_base = web::base_url_setting(kStatsImageUrlEnv).value_or("");
  return site;
}

Result<std::string> fetch_page(const StatsSite& site, std::string_view path) {
  if (!site.base) return std::unexpected("推荐数据请求失败：" + site.base.error());
  web::FetchRequest request;
  request.url = *site.base + std::string(path);
  request.headers = {{"User-Agent", "VORN/0.1 League companion"},
                     {"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.7"},
                     {"Accept", "text/html,application/xhtml+xml"}};
  request.timeout = site.timeout;
  request.max_body_bytes = kPageMaxBodyBytes;
  request.stop = site.stop;
  auto answer = web::fetch(request);
  if (!answer) {
    const auto& e = answer.error();
    switch (e.kind) {
      case web::FetchFailure::ClientNotBuilt:
        return std::unexpected(e.message);
      case web::FetchFailure::HttpStatus:
        return std::unexpected("推荐数据响应失败：" + e.message);
      case web::FetchFailure::BodyReadFailed:
        return std::unexpected("推荐数据解析失败：" + e.message);
      case web::FetchFailure::NotConfigured:
      case web::FetchFailure::RequestFailed:
        break;
    }
    return std::unexpected("推荐数据请求失败：" + e.message);
  }
  return util::utf8::to_lossy(answer->body);
}

std::string collect_flight_text(std::string_view page) {
  return web::collect_flight_text(page);
}

std::vector<nlohmann::json> parse_flight_rows(std::string_view flight_text) {
  return web::parse_flight_rows(flight_text);
}

std::optional<std::int64_t> as_integer(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

std::optional<double> as_real(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return static_cast<double>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<double>(v.get<std::int64_t>());
  if (v.is_number_float()) return v.get<double>();
  return std::nullopt;
}

}  // namespace vorn::lcu::ranked_rift
