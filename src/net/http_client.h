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
//
// libcurl's global set-up runs once, on the first HttpClient::create (or
// init_http). It is not safe to run while another thread initialises OpenSSL
// or libcurl by other means; nothing else in the program does.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::net {

enum class Method { Get, Post, Put, Patch, Delete };
std::string_view method_name(Method method);  // "GET", "POST", ...

using Headers = std::vector<std::pair<std::string, std::string>>;

enum class ErrorKind {
  Timeout,            // the total (or a connect_timeout that was set) ran out
  Connect,            // no connection: refused, unreachable, name not resolved
  InvalidUrl,         // the address cannot be parsed or uses a refused scheme
  Tls,                // handshake or certificate verification failed
  TooLarge,           // the body ran past max_body_bytes while it was read
  AnnouncedTooLarge,  // the answer announced a Content-Length above max_body_bytes
  Redirect,           // a redirect that the policy refused, or too many hops
  Cancelled,          // a stop token asked the transfer to end
  Other,              // anything else (connection closed mid-body, ...)
};

// How far a failed request got.
enum class Phase {
  Build,    // the client or a transfer handle could not be made
  Request,  // no status arrived (connection, TLS, time-out before the headers, redirect refused)
  Body,     // a status and its headers arrived; reading the body failed
};

struct HttpError {
  ErrorKind kind = ErrorKind::Other;
  // Human-readable; never holds request headers or bodies. A refused redirect
  // names the target's scheme, host, port and path, never its query.
  std::string message;
  Phase phase = Phase::Request;
  long status = 0;    // of the answer whose body failed (phase Body), else 0
  std::string url{};  // the address of the hop that failed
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

// Decides whether a redirect to `url` may be followed. Called at every hop,
// before the request to `url` is made, with the absolute target address.
using RedirectCheck = std::function<bool(std::string_view url)>;

// Every member has an initializer: a caller names only the members it sets
// (`Request{.url = u, .timeout = t}`), and GCC warns of a member left out that
// has none.
struct Request {
  Method method = Method::Get;
  std::string url{};
  Headers headers{};                  // added to (and overriding) the client's defaults
  std::optional<std::string> body{};  // sent as is; none sends no body
  // The whole request, every redirect hop and the body included; none: the
  // client's `timeout`.
  std::optional<std::chrono::milliseconds> timeout{};
  // false: an answer with a status from 400 to 599 ends after its headers and
  // comes back with an empty body, so its status is known whatever its body.
  bool read_error_body = true;
  std::stop_token stop{};    // a stop request ends the transfer (Cancelled)
  RedirectCheck redirect{};  // empty: the client's
};

// Follows https:// targets (http:// too when `allow_http`) whose host is one of
// `hosts` (exact, case-insensitive), or any host when `hosts` is empty.
RedirectCheck web_redirects(std::vector<std::string> hosts, bool allow_http);

// An absolute address as libcurl reads it, whatever its scheme.
struct UrlParts {
  std::string url;     // normalised whole address
  std::string scheme;  // as written
  std::string host;    // without port; empty when the address has none
};
// nullopt when the text does not parse as an absolute address.
std::optional<UrlParts> parse_url(std::string_view url);

// libcurl's global set-up, run once however often it is called.
void init_http();

struct Options {
  std::chrono::milliseconds timeout{30'000};  // whole request, hops and body included
  // TCP + TLS set-up; none: bounded by the request's whole limit alone.
  std::optional<std::chrono::milliseconds> connect_timeout;
  Headers default_headers;                 // sent with every request
  std::size_t max_body_bytes = 64u << 20;  // reading stops past this
  RedirectCheck redirect;                  // empty: redirects are not followed
  int max_redirects = 5;                   // hops followed at most
  std::stop_token stop;                    // ends every transfer of this client
  bool no_proxy = false;                   // ignore proxy settings, including environment variables
  std::string ca_file;      // PEM file of the only trusted roots; empty: system store
  std::string ca_pem;       // the same as text; wins over ca_file when set
  std::string cipher_list;  // OpenSSL cipher list for TLS 1.2, e.g. "DEFAULT:@SECLEVEL=0"
  bool verify_host = true;  // check the certificate's name against the host
  bool allow_http = false;  // permit plain http:// (tests only)
  std::string user_agent;   // empty: none sent
};

struct Stats {
  std::uint64_t requests = 0;         // transfers performed, redirect hops included
  std::uint64_t new_connections = 0;  // connections opened (each one a TLS handshake on https)
};

class HttpClient {
 public:
  // Fails (phase Build) when libcurl cannot give a transfer handle.
  static std::expected<HttpClient, HttpError> create(Options options);

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  // Any answer that arrives is a success, whatever its status. A stop token
  // that is already stopped fails at once, before any connection.
  std::expected<Response, HttpError> send(const Request& request) const;

  std::expected<Response, HttpError> get(std::string url, Headers headers = {}) const;
  std::expected<Response, HttpError> post(std::string url, std::optional<std::string> body,
                                          Headers headers = {}) const;
  std::expected<Response, HttpError> put(std::string url, std::string body,
                                         Headers headers = {}) const;
  std::expected<Response, HttpError> patch(std::string url, std::string body,
                                           Headers headers = {}) const;

  Stats stats() const;
  const Options& options() const;

 private:
  struct Impl;
  explicit HttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorn::net
