/*
 * Fetches pages of the statistics site by filling in a Source for SourceClient and returning the
 * body as text. The base address is read once at construction; a failure to read it is kept in the
 * Source and comes out of ready() and get.
 */
#include "web/stats_site.h"

#include <cstdlib>
#include <utility>

#include "util/utf8.h"
#include "web/settings.h"

namespace vorn::web {

Result<std::string> stats_site_base(const StatsSiteTexts& texts) {
  auto base = base_url_setting(kStatsSiteUrlSetting);
  if (base) return base;
  // The setting's error does not tell the cases apart by type, so the variable is read again: null
  // or "" means not set, anything else invalid.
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
    : client_(Source{.name = "statistics site",
                     .base = std::move(base),
                     .timeout = caller.timeout,
                     .max_body_bytes = kStatsPageMaxBytes,
                     .headers = stats_page_headers(caller.accept_language),
                     .pin_host = true,
                     .texts = caller.texts.failures}) {}

Result<void> StatsSiteClient::ready() const {
  return client_.ready();
}

Result<std::string> StatsSiteClient::get(std::string_view path, std::stop_token stop) const {
  auto answer = client_.get(path, {}, std::move(stop));
  // Only the text goes on; the failure's kind is dropped.
  if (!answer) return std::unexpected(std::move(answer.error().text));
  return util::utf8::to_lossy(answer->body);
}

}  // namespace vorn::web
