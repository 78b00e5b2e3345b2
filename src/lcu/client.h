#pragma once
// LcuClient: the one way to talk to the League client's local HTTPS interface.
//
// Trust: the certificate chain is verified against one pinned root (root_ca.h)
// and the name 127.0.0.1; this handle alone runs OpenSSL at security level 0,
// because the client's root signs with SHA-1, which the default level refuses.
// It never uses a proxy (an environment proxy would carry the token) and never
// follows a redirect. The token is sent only in the Authorization header; it
// appears in no error text.
//
// A client keeps its connection open between requests; keep one per
// connection (port and token) instead of building one per request.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lcu/error.h"
#include "net/http_client.h"
#include "net/query.h"
#include "util/result.h"

namespace vorn::lcu::client {

using error::LcuError;
using Query = net::Query;
// Waits between the two attempts of a GET; tests pass one that does not sleep.
using RetrySleep = std::function<void(std::chrono::milliseconds)>;

inline constexpr std::chrono::milliseconds kRetryDelay{120};

class LcuClient {
 public:
  // Fails with the HTTPS client's text (or the unreadable root file's). A
  // stop request on `stop` ends its transfers with Cancelled, and a failed first
  // attempt is not retried once stop is requested.
  static Result<LcuClient> create(std::uint16_t port, std::string_view token,
                                  std::uint64_t timeout_seconds, RetrySleep sleep = {},
                                  std::stop_token stop = {});

  // GET with one retry after 120 ms when the first attempt got no answer (a
  // time-out or a failed connection before any status); a 2xx JSON answer,
  // else HttpStatus (any status outside 200-299, whatever its body) /
  // InvalidResponse (a 2xx whose body cannot be read or decoded, not sent
  // again) / Timeout / Transport.
  std::expected<nlohmann::json, LcuError> get_json(std::string_view path,
                                                   const Query& query = {}) const;
  std::expected<nlohmann::json, LcuError> current_summoner() const;
  // POST without a body; the answer's body is not read.
  std::expected<void, LcuError> post(std::string_view path) const;
  // One attempt; an empty (white-space only) 2xx body is JSON null.
  std::expected<nlohmann::json, LcuError> request(net::Method method, std::string_view path,
                                                  const std::optional<nlohmann::json>& body) const;
  std::expected<nlohmann::json, LcuError> post_json(std::string_view path,
                                                    const nlohmann::json& body) const;
  std::expected<void, LcuError> put_json(std::string_view path, const nlohmann::json& body) const;
  std::expected<nlohmann::json, LcuError> patch_json(std::string_view path,
                                                     const nlohmann::json& body) const;
  // The retrying GET beneath get_json; any answer, whatever its status.
  std::expected<net::Response, LcuError> get_with_retry(const std::string& url) const;

  const std::string& base_url() const { return base_url_; }
  net::Stats stats() const { return http_.stats(); }

 private:
  LcuClient(std::string base_url, net::HttpClient http, RetrySleep sleep, std::stop_token stop)
      : base_url_(std::move(base_url)),
        http_(std::move(http)),
        sleep_(std::move(sleep)),
        stop_(std::move(stop)) {}
  std::string base_url_;
  net::HttpClient http_;
  RetrySleep sleep_;
  std::stop_token stop_;
};

// Standard Base64 with padding.
std::string base64(std::string_view bytes);

}  // namespace vorn::lcu::client
