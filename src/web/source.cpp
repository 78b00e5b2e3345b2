/*
 * Sends GET requests to one outside source over net::HttpClient and gives back an Answer or a
 * FetchError in the caller's words. A request passes ready(), takes the kept client or makes its
 * own, follows redirects under the source's rules and is then judged by status and answering
 * address. Transfer failures go through failure_of and bad statuses through the status pattern,
 * both with the secret blanked before fill puts the facts into the text. The source and its host
 * are set at construction and only read by get.
 */
#include "web/source.h"

#include <algorithm>
#include <utility>

#include "net/reason_phrase.h"
#include "util/scrub.h"
#include "web/settings.h"

namespace vorn::web {
namespace {

bool is_error_status(long status) {
  return status >= 400 && status <= 599;
}

// What the names of a failure pattern stand for; a name without a value stays
// as it stands.
struct Facts {
  std::string reason;
  std::optional<std::string> url;
  std::optional<long> status;
};

// The facts with the source's secret blanked out of what may quote it.
Facts scrubbed(Facts facts, std::string_view secret) {
  if (secret.empty()) return facts;
  facts.reason = util::scrub_secret(facts.reason, secret);
  if (facts.url) facts.url = util::scrub_secret(*facts.url, secret);
  return facts;
}

std::string status_line(long status) {
  std::string line = "HTTP status " + std::to_string(status);
  if (auto phrase = net::reason_phrase(status); !phrase.empty()) {
    line += ' ';
    line += phrase;
  }
  return line;
}

std::optional<std::string> value_of(std::string_view name, const Facts& facts) {
  if (name == "reason") return facts.reason;
  if (name == "url" && facts.url) return *facts.url;
  // A missing url also falls through to here. Without a status the remaining names give nullopt,
  // so fill leaves the placeholder in the text.
  if (!facts.status) return std::nullopt;
  if (name == "status") return status_line(*facts.status);
  if (name == "code") return std::to_string(*facts.status);
  if (name == "class") return *facts.status < 500 ? "client error" : "server error";
  return std::nullopt;
}

// `pattern` with each {name} it knows replaced; anything else as it stands.
std::string fill(std::string_view pattern, const Facts& facts) {
  // Works left to right over the pattern alone, so a value that itself holds "{url}" is inserted
  // and never expanded. With reason "timed out", "get: {reason} {x}" becomes "get: timed out {x}".
  std::string out;
  std::size_t at = 0;
  while (at < pattern.size()) {
    const auto open = pattern.find('{', at);
    // With no "{" left, close becomes npos too, so the one test below ends the loop for either
    // missing brace. The tail from `at` is then appended after the loop.
    const auto close = open == std::string_view::npos ? open : pattern.find('}', open);
    if (close == std::string_view::npos) break;
    out.append(pattern.substr(at, open - at));
    if (auto value = value_of(pattern.substr(open + 1, close - open - 1), facts)) {
      out += *value;
    } else {
      // An unknown name is copied with its braces. The name runs from the first "{" to the next
      // "}", so "{a{url}" is one unknown name and its url is not filled in.
      out.append(pattern.substr(open, close + 1 - open));
    }
    at = close + 1;
  }
  out.append(pattern.substr(std::min(at, pattern.size())));
  return out;
}

std::string_view or_else(std::string_view text, std::string_view fallback) {
  return text.empty() ? fallback : text;
}

FetchError failure(Failure kind, std::string_view pattern, const Facts& facts) {
  return FetchError{kind, fill(pattern, facts)};
}

// The one translation of the HTTP client's failures into the caller's words.
// `sending`: the failure is a request's, not the making of its client.
FetchError failure_of(const net::HttpError& e, const Source& source, bool sending) {
  const FailureTexts& texts = source.texts;
  // Blanking works on the facts, before they meet the pattern; doing it on the finished text could
  // alter the caller's own words.
  const Facts facts = scrubbed(Facts{e.message, e.url, e.status}, source.secret);
  switch (e.phase) {
    case net::Phase::Build:
      return failure(Failure::Client,
                     sending ? or_else(texts.transfer, texts.client) : texts.client, facts);
    case net::Phase::Body: {
      // Comes before the size tests, so a 503 whose body failed still counts as Status.
      // failed_request() is then true and the callers' fallbacks run, which a Body failure would
      // prevent.
      if (is_error_status(e.status)) return failure(Failure::Status, texts.status, facts);
      // The texts fall back in a chain: announced_too_large, then too_large, then body. A caller
      // that sets only body gets it for all three cases.
      const auto too_large = or_else(texts.too_large, texts.body);
      if (e.kind == net::ErrorKind::AnnouncedTooLarge)
        return failure(Failure::Body, or_else(texts.announced_too_large, too_large), facts);
      if (e.kind == net::ErrorKind::TooLarge) return failure(Failure::Body, too_large, facts);
      return failure(Failure::Body, texts.body, facts);
    }
    // Leaves the switch for the request texts below, where a redirect failure may have words of
    // its own.
    case net::Phase::Request:
      break;
  }
  if (e.kind == net::ErrorKind::Redirect)
    return failure(Failure::Request, or_else(texts.redirects, texts.request), facts);
  return failure(Failure::Request, texts.request, facts);
}

}  // namespace

std::string failure_text(std::string_view pattern, std::string_view reason) {
  return fill(pattern, Facts{std::string(reason), std::nullopt, std::nullopt});
}

net::Options client_options(const Source& source) {
  net::Options options;
  options.timeout = source.timeout;
  options.max_body_bytes = source.max_body_bytes;
  options.allow_http = source.allow_http.value_or(allow_http());
  // A negative limit counts as 0, in line with get, which sets a redirect rule only for a limit
  // above 0.
  options.max_redirects = std::max(0, source.max_redirects);
  return options;
}

// The name and the texts in the source are views: the characters they point to must outlive the
// client.
SourceClient::SourceClient(Source source) : source_(std::move(source)) {
  // Reads source_, as the parameter has been moved from. A base that does not parse leaves host_
  // empty, which ready() reports only when the host is pinned.
  if (source_.base && !source_.base->empty())
    if (auto url = net::parse_url(*source_.base)) host_ = std::move(url->host);
}

std::expected<SourceClient, FetchError> SourceClient::keeping_connections(Source source,
                                                                          std::stop_token stop) {
  net::Options options = client_options(source);
  options.stop = std::move(stop);
  auto client = net::HttpClient::create(std::move(options));
  // Needs the source's texts and secret, so the source may be moved into the new client only after
  // this point.
  if (!client) return std::unexpected(failure_of(client.error(), source, false));
  // Goes through the ordinary constructor so that host_ is derived in the same way for both kinds
  // of client.
  SourceClient made(std::move(source));
  made.kept_ = std::make_unique<const net::HttpClient>(std::move(*client));
  return made;
}

SourceClient::SourceClient(SourceClient&&) noexcept = default;
SourceClient& SourceClient::operator=(SourceClient&&) noexcept = default;
SourceClient::~SourceClient() = default;

// get dereferences the base without another test, so the missing-base check here must stay. With
// pin_host, an empty base fails too: for the name "statistics site" the reason is "statistics site
// address invalid".
Result<void> SourceClient::ready() const {
  if (!source_.base)
    return std::unexpected(failure_text(source_.texts.request, source_.base.error()));
  if (source_.pin_host && host_.empty()) {
    return std::unexpected(
        failure_text(source_.texts.request, std::string(source_.name) + " address invalid"));
  }
  return {};
}

std::expected<Answer, FetchError> SourceClient::get(std::string_view target,
                                                    const net::Query& query,
                                                    std::stop_token stop) const {
  // Reported as Request although nothing was sent, so failed_request() holds and a missing setting
  // leads to the callers' fallbacks.
  if (auto usable = ready(); !usable)
    return std::unexpected(FetchError{Failure::Request, std::move(usable.error())});

  // Declared outside the branch because the reference below may point into it; it has to live
  // until the transfer is over.
  std::optional<net::HttpClient> own;
  if (!kept_) {
    auto client = net::HttpClient::create(client_options(source_));
    if (!client) return std::unexpected(failure_of(client.error(), source_, false));
    own.emplace(std::move(*client));
  }
  const net::HttpClient& client = kept_ ? *kept_ : *own;

  net::Request request;
  request.url = net::with_query(*source_.base + std::string(target), query);
  request.headers = source_.headers;
  request.timeout = source_.timeout;
  request.read_error_body = false;
  request.stop = std::move(stop);
  // The caller's check speaks first, so that its own text names a refusal.
  std::optional<std::string> refused;
  if (source_.max_redirects > 0) {
    // The http permission is taken from the client in use, so a kept client's redirects follow the
    // permission it was made with.
    auto rule =
        net::web_redirects(source_.pin_host ? std::vector{host_} : std::vector<std::string>{},
                           client.options().allow_http);
    // Captures `refused` and this object by reference, so the callback must not outlive this call.
    // The rule is moved in because it is local to the block.
    request.redirect = [&, rule = std::move(rule)](std::string_view next) {
      if (source_.check) {
        if (auto checked = source_.check(next); !checked) {
          // The callback can only answer yes or no; the text is kept here for use once send has
          // failed.
          refused = std::move(checked.error());
          return false;
        }
      }
      return rule(next);
    };
  }

  auto answer = client.send(request);
  if (!answer) {
    if (refused) return std::unexpected(FetchError{Failure::Request, std::move(*refused)});
    return std::unexpected(failure_of(answer.error(), source_, true));
  }
  // The transfer itself succeeded, so there is no reason to quote: {reason} in a status text
  // becomes empty.
  if (is_error_status(answer->status)) {
    return std::unexpected(
        failure(Failure::Status, source_.texts.status,
                scrubbed(Facts{"", answer->url, answer->status}, source_.secret)));
  }
  // Runs even when no redirect was followed. It comes after the status test, so a 404 from an
  // address the check would refuse is reported as a status failure.
  if (source_.check) {
    if (auto checked = source_.check(answer->url); !checked)
      return std::unexpected(FetchError{Failure::Request, std::move(checked.error())});
  }
  return Answer{answer->status, std::move(answer->url), std::move(answer->body)};
}

}  // namespace vorn::web
