#include "modes/aram/mayhem/recommendations/page_fetch.h"

#include <cstdlib>

#include "util/utf8.h"
#include "web/fetch.h"

namespace vorn::modes::aram::mayhem::recommendations {
namespace {

constexpr std::string_view kRequestFailed = "recommendation request failed: ";
constexpr std::string_view kResponseFailed = "recommendation response failed: ";
constexpr std::string_view kDecodeFailed = "recommendation response decode failed: ";

std::unexpected<std::string> failed(std::string_view prefix, std::string_view reason) {
  return std::unexpected(std::string(prefix) + std::string(reason));
}

Result<std::string> site_base_url() {
  auto base = web::base_url_setting(kStatsSiteSetting);
  if (base) return base;
  if (!std::getenv(kStatsSiteSetting) || !*std::getenv(kStatsSiteSetting))
    return failed(kRequestFailed, "statistics site address not configured (VORN_STATS_SITE_URL)");
  return failed(kRequestFailed, base.error());
}

}  // namespace

const net::Headers& page_request_headers() {
  static const net::Headers headers = {
      {"User-Agent", "VORN/0.1 League companion"},
      {"Accept-Language", "zh-CN,zh;q=0.9"},
      {"Accept", "text/html,application/xhtml+xml"},
  };
  return headers;
}

std::string champion_page_path(std::string_view key) {
  return std::string(kModePagePath) + "/" + std::string(key) + "/augments";
}

Result<std::string> fetch_page(MayhemRecommendationState& state, std::string_view path) {
  VORN_TRY(base, site_base_url());
  auto host = net::parse_url(base);
  if (!host) return failed(kRequestFailed, "statistics site address invalid");

  if (!state.request_gate().pass(state.stop_token()))
    return failed(kRequestFailed, "operation cancelled");

  web::FetchRequest request;
  request.url = base + std::string(path);
  request.headers = page_request_headers();
  request.timeout = state.request_timeout();
  request.max_body_bytes = kMaxPageBytes;
  request.redirect_hosts = {host->host};
  request.stop = state.stop_token();
  auto answer = web::fetch(request);
  if (!answer) {
    const auto& e = answer.error();
    switch (e.kind) {
      case web::FetchFailure::HttpStatus:
        return failed(kResponseFailed, e.message);
      case web::FetchFailure::BodyReadFailed:
        return failed(kDecodeFailed, e.message);
      default:
        return failed(kRequestFailed, e.message);
    }
  }
  return util::utf8::to_lossy(answer->body);
}

}  // namespace vorn::modes::aram::mayhem::recommendations
