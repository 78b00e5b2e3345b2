#pragma once
// The statistics site, as its readers fetch its pages: the base address from
// the setting VORN_STATS_SITE_URL (no built-in default), the three request
// headers, a 32 MiB body cap, the caller's time limit, and redirects followed
// only to the configured host (https; http under VORN_WEB_ALLOW_HTTP=1). The
// body comes back as UTF-8 text, invalid sequences replaced by U+FFFD.
//
// Every failure is in the caller's words (StatsSiteTexts): the callers show
// different words for the same failures, and each caller's words are part of
// its replies.
//
// Thread rule: a client does not change after it is built; get may run on any
// thread, several at once, and blocks as SourceClient::get does.
#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>

#include "net/http_client.h"
#include "util/result.h"
#include "web/source.h"

namespace vorn::web {

inline constexpr const char* kStatsSiteUrlSetting = "VORN_STATS_SITE_URL";
// The reason for an unset or invalid setting where a caller does not tell them apart.
inline constexpr std::string_view kStatsSiteNotConfigured =
    "statistics site not configured (VORN_STATS_SITE_URL)";
inline constexpr std::size_t kStatsPageMaxBytes = 32u << 20;

// The values of the Accept-Language header the callers send.
inline constexpr std::string_view kChineseThenEnglish = "zh-CN,zh;q=0.9,en;q=0.7";
inline constexpr std::string_view kChineseOnly = "zh-CN,zh;q=0.9";

// One caller's words: its failure texts (web/source.h), and the reason when
// the setting is unset or empty, or invalid ("": the setting's own text).
struct StatsSiteTexts {
  FailureTexts failures;
  std::string_view not_set;
  std::string_view invalid;
};

// What differs between the callers of the site.
struct StatsSiteCaller {
  StatsSiteTexts texts;
  std::string_view accept_language;
  std::chrono::milliseconds timeout;  // the whole request, body included
};

// The base address from VORN_STATS_SITE_URL, read here and nowhere else; or the
// caller's reason (texts.not_set or texts.invalid), without a prefix.
Result<std::string> stats_site_base(const StatsSiteTexts& texts);

// User-Agent, Accept-Language and Accept, in the order sent.
net::Headers stats_page_headers(std::string_view accept_language);

class StatsSiteClient {
 public:
  // The base address from the setting.
  explicit StatsSiteClient(const StatsSiteCaller& caller);
  // A base address the caller already read (or the reason it has none).
  StatsSiteClient(const StatsSiteCaller& caller, Result<std::string> base);

  // Whether a page can be asked for: fails with the request text and the
  // reason when there is no base address, or no host in it to pin redirects to.
  Result<void> ready() const;

  // GET of the base address + `path` (which starts with "/"). Nothing is
  // connected unless ready().
  Result<std::string> get(std::string_view path, std::stop_token stop = {}) const;

 private:
  SourceClient client_;
};

}  // namespace vorn::web
