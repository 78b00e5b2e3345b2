#include "web/stats_site.h"

#include <cstdlib>
#include <utility>

#include "util/utf8.h"
#include "web/fetch.h"

namespace vorn::web {
namespace {

std::unexpected<std::string> failed(std::string_view prefix, std::string_view reason) {
  std::string text(prefix);
  text += reason;
  return std::unexpected(std::move(text));
}

}  // namespace

Result<std::string> stats_site_base(const StatsSiteTexts& texts) {
  auto base = base_url_setting(kStatsSiteUrlSetting);
  if (base) return base;
  const char* value = std::getenv(kStatsSiteUrlSetting);
  if (!value || !*value) return std::unexpected(std::string(texts.not_set));
  if (texts.invalid.empty()) return base;
  return std::unexpected(std::string(texts.invalid));
}

net::Headers stats_page_headers(std::string_view accept_language) {
  return {{"User-Agent", "VORN/0.1 League companion"},
          {"Accept-Language", std::string(accept_language)},
          {"Accept", "text/html,application/xhtml+xml"}};
}

StatsSiteClient::StatsSiteClient(const StatsSiteCaller& caller)
    : StatsSiteClient(caller, stats_site_base(caller.texts)) {}

StatsSiteClient::StatsSiteClient(const StatsSiteCaller& caller, Result<std::string> base)
    : caller_(caller), base_(std::move(base)) {
  if (!base_) return;
  if (auto url = net::parse_url(*base_)) host_ = std::move(url->host);
}

Result<void> StatsSiteClient::ready() const {
  const auto& texts = caller_.texts;
  if (!base_) return failed(texts.request_failed, base_.error());
  if (host_.empty()) return failed(texts.request_failed, "statistics site address invalid");
  return {};
}

Result<std::string> StatsSiteClient::get(std::string_view path, std::stop_token stop) const {
  VORN_TRY_VOID(ready());
  FetchRequest request;
  request.url = *base_ + std::string(path);
  request.headers = stats_page_headers(caller_.accept_language);
  request.timeout = caller_.timeout;
  request.max_body_bytes = kStatsPageMaxBytes;
  request.redirect_hosts = {host_};
  request.stop = std::move(stop);
  auto answer = fetch(request);
  if (answer) return util::utf8::to_lossy(answer->body);

  const auto& e = answer.error();
  const auto& texts = caller_.texts;
  switch (e.kind) {
    case FetchFailure::ClientNotBuilt:
      return failed(texts.client_failed, e.message);
    case FetchFailure::HttpStatus:
      return failed(texts.response_failed, e.message);
    case FetchFailure::BodyReadFailed:
      return failed(texts.decode_failed, e.message);
    case FetchFailure::NotConfigured:
    case FetchFailure::RequestFailed:
      break;
  }
  return failed(texts.request_failed, e.message);
}

}  // namespace vorn::web
