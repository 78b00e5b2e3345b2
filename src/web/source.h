#pragma once
// web::SourceClient: the one client of the outside web sources (statistics
// site, game-data mirror, content server, image cache). A Source says what
// differs between them: the base address (from its setting), the time limit
// and body cap, the headers, where redirects may lead, and the caller's words
// for each failure; the client does the rest over net::HttpClient.
//
// Redirects lead only to https (http under VORN_WEB_ALLOW_HTTP=1, or where the
// Source allows it), checked before every hop. An answer of 400 to 599 is a
// failure whose body is not read.
//
// Thread rule: a client does not change after it is built; get may run on any
// thread, several at once. It blocks the calling thread until the answer is
// read, the time limit runs out or a stop token is stopped.
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "net/http_client.h"
#include "net/query.h"
#include "util/result.h"

namespace vorn::web {

// How a request failed, as far as the callers tell the cases apart.
enum class Failure {
  Client,   // no HTTPS client (or transfer handle) could be made
  Request,  // no usable address, no answer, a refused redirect, a time-out before the status
  Status,   // an answer of 400 to 599; its body is not read
  Body,     // the answer came but its body could not be read whole (the cap included)
};

struct FetchError {
  Failure kind = Failure::Request;
  std::string text;  // in the caller's words (FailureTexts); never holds headers or bodies
  // Request or Status: the request failed (the callers' fallbacks run); Client
  // and Body end the call.
  bool failed_request() const { return kind == Failure::Request || kind == Failure::Status; }
};

// A caller's words for each failure. Each text is a pattern in which {reason}
// stands for the HTTP client's description of the failure, {url} for the
// address that failed (of the answer, for a status), {status} for "HTTP status
// 404 Not Found" (the code alone when it has no standard reason), {code} for
// the status code and {class} for "client error" (4xx) or "server error" (5xx).
struct FailureTexts {
  std::string_view client = "{reason}";
  std::string_view transfer = {};  // a kept client could not set up a request; empty: `client`
  std::string_view request = "{reason}";
  std::string_view redirects = {};  // more hops than allowed, or one refused; empty: `request`
  std::string_view status = "{status}";
  std::string_view body = "{reason}";
  std::string_view too_large = {};            // the body ran past the cap; empty: `body`
  std::string_view announced_too_large = {};  // announced past the cap; empty: `too_large`
};

// `pattern` with `reason` for {reason} (the other names left as they stand).
std::string failure_text(std::string_view pattern, std::string_view reason);

// A check of an address that a redirect leads to and of the address that
// answered: an error is its refusal, in the caller's words.
using AddressCheck = std::function<Result<void>(std::string_view url)>;

struct Source {
  // "statistics site": the reason "<name> address invalid" when the base has
  // no host to pin redirects to.
  std::string_view name = {};
  // Every target is appended to this: the base-address setting's value, or why
  // there is none (a failed request, nothing connected). "": targets are whole
  // addresses.
  Result<std::string> base = std::string();
  std::chrono::milliseconds timeout{15'000};  // the whole request, every hop and the body
  std::size_t max_body_bytes = 32u << 20;
  int max_redirects = 5;      // 0: a redirect answer is the answer
  net::Headers headers = {};  // sent in this order, and no others of the client's own
  bool pin_host = false;      // redirects only to the base address's host
  AddressCheck check = {};    // every hop and the answering address; its text is the failure
  std::optional<bool> allow_http = std::nullopt;  // plain http; none: allow_http() of the settings
  FailureTexts texts = {};
  // A secret the request carries (in its query): blanked, in every spelling
  // util::scrub_secret knows, from the reason and the address a failure text
  // quotes. The caller's own words stay as they are.
  std::string secret = {};
};

struct Answer {
  long status = 0;  // below 400, or 600 and above
  std::string url;  // the address that answered (differs after redirects)
  std::string body;
};

// The settings of the net::HttpClient a client of `source` works with. The
// source's time limit is the only one: it bounds the whole transfer, the
// connection's set-up included.
net::Options client_options(const Source& source);

class SourceClient {
 public:
  // A new HTTPS client for every request: no connection is kept between them.
  explicit SourceClient(Source source);
  // One HTTPS client, made now, for every request: connections are kept. A
  // stop request on `stop` ends its running transfers. Fails with the client
  // text when it cannot be made.
  static std::expected<SourceClient, FetchError> keeping_connections(Source source,
                                                                     std::stop_token stop = {});

  SourceClient(SourceClient&&) noexcept;
  SourceClient& operator=(SourceClient&&) noexcept;
  ~SourceClient();

  // Whether a target can be asked for: the request text with the reason when
  // the base address is missing, or has no host to pin redirects to.
  Result<void> ready() const;

  // GET of the base address + `target` + the query ("?a=1&b=2", values percent-encoded),
  // when ready(); nothing is connected otherwise.
  std::expected<Answer, FetchError> get(std::string_view target, const net::Query& query = {},
                                        std::stop_token stop = {}) const;

 private:
  Source source_;
  std::string host_;                             // of the base; "" when it has none
  std::unique_ptr<const net::HttpClient> kept_;  // keeping_connections
};

}  // namespace vorn::web
