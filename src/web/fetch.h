#pragma once
// The one fetch for outside web sources (statistics site, game-data mirror,
// content server): a new net::HttpClient per call with the caller's time
// limit, headers and body cap; redirects checked at every hop. Their base
// addresses are settings read from the environment (base_url_setting).
//
// Plain http is for tests against local fake servers only: it is admitted,
// for addresses, redirects and settings alike, when VORN_WEB_ALLOW_HTTP=1.
//
// Thread rule: fetch may run on any thread, several at once; it blocks the
// calling thread until the answer is read, the time limit runs out or the
// stop token is stopped.
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "net/http_client.h"
#include "util/result.h"

namespace vorn::web {

enum class FetchFailure {
  NotConfigured,
  ClientNotBuilt,
  RequestFailed,
  HttpStatus,
  BodyReadFailed
};

struct FetchError {
  FetchFailure kind;
  long status = 0;      // HttpStatus; also BodyReadFailed when the status had arrived
  std::string message;  // never holds secrets (no header values, no bodies)
};

struct FetchRequest {
  net::Method method = net::Method::Get;
  std::string url;       // absolute
  net::Headers headers;  // sent in this order
  std::optional<std::string> body;
  std::chrono::milliseconds timeout{15000};
  std::size_t max_body_bytes = 32u << 20;  // more is BodyReadFailed
  int max_redirects =
      5;  // redirects only to https (http under VORN_WEB_ALLOW_HTTP=1), checked at every hop
  std::vector<std::string> redirect_hosts;  // empty: any host; else only these hosts
  std::stop_token stop;                     // aborts the transfer
};

struct FetchResponse {
  long status = 0;
  std::string body;
  std::string url;  // the address that gave the answer (differs after redirects)
  net::Headers headers;
};

// 2xx/3xx-final answers are successes; a status 400..599 is HttpStatus (body not read),
// its message "HTTP status " with the code and its standard reason ("HTTP status 404 Not Found").
std::expected<FetchResponse, FetchError> fetch(const FetchRequest& request);

// The settings of the client that fetch builds for `request`. Its time limit is
// the only one: it bounds the whole transfer, the connection's set-up included.
net::Options client_options(const FetchRequest& request);

bool allow_http();  // VORN_WEB_ALLOW_HTTP=1

// A base-address setting from the environment: scheme https (http only under allow_http()),
// host, optional port; no path, query, fragment or user info; a trailing "/" dropped.
// nullopt default and unset variable -> error "<NAME> not set"; invalid -> error text naming the
// variable.
Result<std::string> base_url_setting(const char* env_name,
                                     std::optional<std::string> default_value = std::nullopt);

// A page-address setting from the environment: a base address as above followed
// by an optional path; no query, fragment or user info. Given back as written.
// Unset or empty -> "<NAME> not set"; invalid -> an error text naming the variable.
Result<std::string> page_url_setting(const char* env_name);

}  // namespace vorn::web
