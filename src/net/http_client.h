#pragma once
// net::HttpClient: the program's one HTTP(S) client, a thin layer over libcurl.
//
// A client holds its settings (time-outs, default headers, trust, redirect
// policy) and a small pool of transfer handles. Each handle keeps its live
// connection between requests, so a loop that asks the same server every
// 120 ms pays the TCP and TLS handshakes once, not per request. A client may be
// used from several threads at once; concurrent requests take separate handles.
//
// Plain http:// addresses are refused unless `allow_http` is set (tests only).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::net {

enum class Method { Get, Post, Put, Patch, Delete };
std::string_view method_name(Method method);  // "GET", "POST", ...

using Headers = std::vector<std::pair<std::string, std::string>>;

enum class ErrorKind {
  Timeout,      // the total or the connect time-out ran out
  Connect,      // no connection: refused, unreachable, name not resolved
  InvalidUrl,   // the address cannot be parsed or uses a refused scheme
  Tls,          // handshake or certificate verification failed
  TooLarge,     // the body exceeded max_body_bytes
  Redirect,     // a redirect that the policy refused, or too many hops
  Other,        // anything else (connection reset mid-answer, ...)
};

struct HttpError {
  ErrorKind kind = ErrorKind::Other;
  std::string message;  // human-readable; never holds request headers
  bool is_timeout() const { return kind == ErrorKind::Timeout; }
  bool is_connect() const { return kind == ErrorKind::Connect; }
};

struct Response {
  long status = 0;
  Headers headers;  // of the final answer, names as the server sent them
  std::string body;
  std::string url;  // the address that gave this answer (differs after redirects)
  // First header with this name, compared without case.
  std::optional<std::string> header(std::string_view name) const;
};

struct Request {
  Method method = Method::Get;
  std::string url;
  Headers headers;                  // added to (and overriding) the client's defaults
  std::optional<std::string> body;  // sent as is; none sends no body
};

// Decides whether a redirect to `url` may be followed. Called at every hop
// with the absolute target address.
using RedirectCheck = std::function<bool(std::string_view url)>;

// Follows only https:// targets whose host is one of `hosts` (exact, case-insensitive).
RedirectCheck https_hosts_only(std::vector<std::string> hosts);

struct Options {
  std::chrono::milliseconds timeout{30'000};          // whole request, body included
  std::chrono::milliseconds connect_timeout{10'000};  // TCP + TLS set-up
  Headers default_headers;                            // sent with every request
  std::size_t max_body_bytes = 64u << 20;             // reading stops past this
  RedirectCheck redirect;                             // empty: redirects are not followed
  int max_redirects = 5;
  bool no_proxy = false;      // ignore proxy settings, including environment variables
  std::string ca_file;        // PEM file of the only trusted roots; empty: system store
  std::string ca_pem;         // the same as text; wins over ca_file when set
  std::string cipher_list;    // OpenSSL cipher list for TLS 1.2, e.g. "DEFAULT:@SECLEVEL=0"
  bool verify_host = true;    // check the certificate's name against the host
  bool allow_http = false;    // permit plain http:// (tests only)
  std::string user_agent;     // empty: none sent
};

struct Stats {
  std::uint64_t requests = 0;         // transfers performed, redirect hops included
  std::uint64_t new_connections = 0;  // connections opened (each one a TLS handshake on https)
};

class HttpClient {
 public:
  // Fails when libcurl cannot give a transfer handle.
  static std::expected<HttpClient, HttpError> create(Options options);

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  // Any answer that arrives is a success, whatever its status.
  std::expected<Response, HttpError> send(const Request& request) const;

  std::expected<Response, HttpError> get(std::string url, Headers headers = {}) const;
  std::expected<Response, HttpError> post(std::string url, std::optional<std::string> body,
                                          Headers headers = {}) const;
  std::expected<Response, HttpError> put(std::string url, std::string body,
                                         Headers headers = {}) const;
  std::expected<Response, HttpError> patch(std::string url, std::string body,
                                           Headers headers = {}) const;
  std::expected<Response, HttpError> del(std::string url, Headers headers = {}) const;

  Stats stats() const;
  const Options& options() const;

 private:
  struct Impl;
  explicit HttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorn::net
