#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

namespace vorn::net {
namespace {

// Idle transfer handles kept per client; more may exist while requests overlap.
constexpr std::size_t kMaxIdleHandles = 8;

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

ErrorKind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return ErrorKind::Timeout;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ErrorKind::Connect;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return ErrorKind::InvalidUrl;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
      return ErrorKind::Tls;
    case CURLE_FILESIZE_EXCEEDED:
      return ErrorKind::TooLarge;
    default:
      return ErrorKind::Other;
  }
}

struct Transfer {
  std::string body;
  Headers headers;
  std::size_t max_body = 0;
  bool too_large = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (t->body.size() + n > t->max_body) {
    t->too_large = true;
    return 0;  // makes libcurl stop with a write error
  }
  t->body.append(data, n);
  return n;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  // A status line starts the headers of a new answer (after 100 Continue, say).
  if (line.starts_with("HTTP/")) {
    t->headers.clear();
    return n;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  t->headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  return n;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::pair<std::string, std::string>> scheme_and_host(std::string_view url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u) return std::nullopt;
  std::string text(url);
  if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  char* scheme = nullptr;
  char* host = nullptr;
  std::optional<std::pair<std::string, std::string>> out;
  if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    out.emplace(scheme, host);
  }
  curl_free(scheme);
  curl_free(host);
  return out;
}

}  // namespace

std::string_view method_name(Method method) {
  switch (method) {
    case Method::Get:
      return "GET";
    case Method::Post:
      return "POST";
    case Method::Put:
      return "PUT";
    case Method::Patch:
      return "PATCH";
    case Method::Delete:
      return "DELETE";
  }
  return "GET";
}

std::optional<std::string> Response::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) return v;
  }
  return std::nullopt;
}

RedirectCheck https_hosts_only(std::vector<std::string> hosts) {
  return [hosts = std::move(hosts)](std::string_view url) {
    auto parts = scheme_and_host(url);
    if (!parts || !iequals(parts->first, "https")) return false;
    return std::any_of(hosts.begin(), hosts.end(),
                       [&](const std::string& h) { return iequals(h, parts->second); });
  };
}

struct HttpClient::Impl {
  Options options;
  mutable std::mutex mutex;
  mutable std::vector<CURL*> idle;
  mutable std::atomic<std::uint64_t> requests{0};
  mutable std::atomic<std::uint64_t> connections{0};

  ~Impl() {
    for (CURL* h : idle) curl_easy_cleanup(h);
  }

  CURL* take() const {
    {
      std::lock_guard lock(mutex);
      if (!idle.empty()) {
        CURL* h = idle.back();
        idle.pop_back();
        return h;
      }
    }
    return curl_easy_init();
  }

  void give_back(CURL* h) const {
    {
      std::lock_guard lock(mutex);
      if (idle.size() < kMaxIdleHandles) {
        idle.push_back(h);
        return;
      }
    }
    curl_easy_cleanup(h);
  }

  // One transfer on `h`: no redirect handling here.
  std::expected<Response, HttpError> perform(CURL* h, Method method, const std::string& url,
                                             const Headers& extra,
                                             const std::optional<std::string>& body) const;
  std::expected<Response, HttpError> send(const Request& request) const;
};

std::expected<Response, HttpError> HttpClient::Impl::perform(
    CURL* h, Method method, const std::string& url, const Headers& extra,
    const std::optional<std::string>& body) const {
  // Reset clears the options but keeps the handle's live connections and its
  // TLS session cache: that is what makes the next request cheap.
  curl_easy_reset(h);
  char errbuf[CURL_ERROR_SIZE] = {0};
  Transfer transfer;
  transfer.max_body = options.max_body_bytes;

  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, options.allow_http ? "http,https" : "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(options.connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(options.max_body_bytes));
  if (options.no_proxy) curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, options.verify_host ? 2L : 0L);
  curl_blob blob{};
  if (!options.ca_pem.empty()) {
    blob.data = const_cast<char*>(options.ca_pem.data());
    blob.len = options.ca_pem.size();
    blob.flags = CURL_BLOB_NOCOPY;
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  } else if (!options.ca_file.empty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, options.ca_file.c_str());
    // Only the given roots: no system folder of certificates besides them.
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  if (!options.cipher_list.empty()) {
    curl_easy_setopt(h, CURLOPT_SSL_CIPHER_LIST, options.cipher_list.c_str());
  }
  if (!options.user_agent.empty()) {
    curl_easy_setopt(h, CURLOPT_USERAGENT, options.user_agent.c_str());
  }

  Slist headers;
  auto append = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (next) {
      headers.release();
      headers.reset(next);
    }
  };
  for (const auto& [name, value] : options.default_headers) {
    bool overridden = std::any_of(extra.begin(), extra.end(),
                                  [&](const auto& e) { return iequals(e.first, name); });
    if (!overridden) append(name + ": " + value);
  }
  for (const auto& [name, value] : extra) append(name + ": " + value);
  append("Expect:");  // no 100-continue round trip for bodies
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  switch (method) {
    case Method::Get:
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
      break;
    case Method::Post:
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      break;
    default:
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, std::string(method_name(method)).c_str());
      break;
  }
  if (body) {
    if (method == Method::Get) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  } else if (method == Method::Post) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
  }

  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);

  CURLcode code = curl_easy_perform(h);
  requests.fetch_add(1, std::memory_order_relaxed);
  long connects = 0;
  if (curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK && connects > 0) {
    connections.fetch_add(static_cast<std::uint64_t>(connects), std::memory_order_relaxed);
  }
  // The handle must not keep pointers into this frame.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);

  if (code != CURLE_OK) {
    HttpError error;
    if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) {
      error.kind = ErrorKind::TooLarge;
      error.message = "response body exceeds " + std::to_string(options.max_body_bytes) + " bytes";
    } else {
      error.kind = kind_of(code);
      error.message = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
    }
    return std::unexpected(std::move(error));
  }

  Response response;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  response.headers = std::move(transfer.headers);
  response.body = std::move(transfer.body);
  response.url = url;
  return response;
}

std::expected<Response, HttpError> HttpClient::Impl::send(const Request& request) const {
  CURL* h = take();
  if (!h) return std::unexpected(HttpError{ErrorKind::Other, "cannot create a transfer handle"});
  struct Return {
    const Impl* impl;
    CURL* h;
    ~Return() { impl->give_back(h); }
  } guard{this, h};

  Method method = request.method;
  std::string url = request.url;
  std::optional<std::string> body = request.body;
  for (int hop = 0;; ++hop) {
    auto response = perform(h, method, url, request.headers, body);
    if (!response || !options.redirect) return response;
    long s = response->status;
    if (s != 301 && s != 302 && s != 303 && s != 307 && s != 308) return response;
    char* target = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &target) != CURLE_OK || !target) {
      return response;  // a 3xx without a usable Location is an answer like any other
    }
    std::string next(target);
    if (hop >= options.max_redirects) {
      return std::unexpected(HttpError{ErrorKind::Redirect, "too many redirects"});
    }
    if (!options.redirect(next)) {
      return std::unexpected(HttpError{ErrorKind::Redirect, "redirect to " + next + " refused"});
    }
    if (s == 303 || ((s == 301 || s == 302) && method == Method::Post)) {
      method = Method::Get;
      body.reset();
    }
    url = std::move(next);
  }
}

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

std::expected<HttpClient, HttpError> HttpClient::create(Options options) {
  global_init();
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  CURL* h = curl_easy_init();
  if (!h) return std::unexpected(HttpError{ErrorKind::Other, "cannot create a transfer handle"});
  impl->idle.push_back(h);
  return HttpClient(std::move(impl));
}

std::expected<Response, HttpError> HttpClient::send(const Request& request) const {
  return impl_->send(request);
}

std::expected<Response, HttpError> HttpClient::get(std::string url, Headers headers) const {
  return send(Request{Method::Get, std::move(url), std::move(headers), std::nullopt});
}

std::expected<Response, HttpError> HttpClient::post(std::string url,
                                                    std::optional<std::string> body,
                                                    Headers headers) const {
  return send(Request{Method::Post, std::move(url), std::move(headers), std::move(body)});
}

std::expected<Response, HttpError> HttpClient::put(std::string url, std::string body,
                                                   Headers headers) const {
  return send(Request{Method::Put, std::move(url), std::move(headers), std::move(body)});
}

std::expected<Response, HttpError> HttpClient::patch(std::string url, std::string body,
                                                     Headers headers) const {
  return send(Request{Method::Patch, std::move(url), std::move(headers), std::move(body)});
}

std::expected<Response, HttpError> HttpClient::del(std::string url, Headers headers) const {
  return send(Request{Method::Delete, std::move(url), std::move(headers), std::nullopt});
}

Stats HttpClient::stats() const {
  return Stats{impl_->requests.load(), impl_->connections.load()};
}

const Options& HttpClient::options() const { return impl_->options; }

}  // namespace vorn::net
