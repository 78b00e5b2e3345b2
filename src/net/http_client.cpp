/*
 * Sends HTTP requests through libcurl and follows redirects itself, one transfer per hop.
 * HttpClient hands a request to Impl::send, which borrows a handle pair from the idle pool, loops
 * over the hops against one deadline and puts the pair back at the end. Each hop passes through
 * perform, which sets the libcurl options afresh, and run, which drives the transfer until it ends
 * or a stop token fires. The header and body callbacks fill a Transfer on perform's stack and may
 * end the transfer early, and the reason they leave there outranks libcurl's result code. Threads
 * share the idle pool, under a mutex, and two atomic counters.
 */
#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <optional>
#include <stop_token>

namespace vorn::net {
namespace {

// Idle transfer handles kept per client; more may exist while requests overlap.
constexpr std::size_t kMaxIdleHandles = 8;
// Longest wait inside libcurl before the transfer loop looks at its stop flag
// again; a stop request also wakes the wait at once.
constexpr int kPollMs = 1000;

bool iequals(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal would read past the end of a
  // shorter b. The cast to unsigned char is needed because tolower is undefined for negative char
  // values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Only sees failures that perform could not explain by a cancellation or by Transfer::stop, so the
// write error that a callback provokes on purpose is not sorted here. A connect time-out arrives
// as CURLE_OPERATION_TIMEDOUT too and therefore counts as Timeout, not Connect.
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
      return ErrorKind::AnnouncedTooLarge;
    case CURLE_ABORTED_BY_CALLBACK:
      return ErrorKind::Cancelled;
    default:
      return ErrorKind::Other;
  }
}

bool is_redirect_status(long s) {
  return s == 301 || s == 302 || s == 303 || s == 307 || s == 308;
}

// The state of one transfer (one hop), shared with the callbacks.
struct Transfer {
  CURL* handle = nullptr;
  std::string body;
  Headers headers;
  std::size_t max_body = 0;
  bool follow_redirects = false;
  bool read_error_body = true;
  long status = 0;            // of the final answer, once its headers ended
  bool headers_done = false;  // the final answer's headers have all arrived
  // Why a callback ended the transfer early.
  enum class Stop {
    None,
    Redirect,
    ErrorStatus,
    AnnouncedTooLarge,
    BodyTooLarge
  } stop = Stop::None;
};

// May be called many times per body, with pieces of any size. The limit is tested before the
// append, so body never grows past max_body: with a limit of 10 and 8 bytes held, a piece of 2 is
// taken and a piece of 3 ends the transfer.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (t->body.size() + n > t->max_body) {
    t->stop = Transfer::Stop::BodyTooLarge;
    return 0;  // makes libcurl stop with a write error
  }
  t->body.append(data, n);
  return n;
}

// Decides, once an answer's headers are complete, whether its body is read.
size_t end_of_headers(Transfer* t, size_t n) {
  long status = 0;
  curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) return n;  // an interim answer; the real one follows
  t->status = status;
  // Set before the early exits below, so that error_of reports phase Body and the status for an
  // answer that is turned down here.
  t->headers_done = true;
  bool has_location = std::any_of(t->headers.begin(), t->headers.end(),
                                  [](const auto& h) { return iequals(h.first, "Location"); });
  if (t->follow_redirects && is_redirect_status(status) && has_location) {
    t->stop = Transfer::Stop::Redirect;  // its body is of no use
    return 0;
  }
  if (!t->read_error_body && status >= 400 && status <= 599) {
    t->stop = Transfer::Stop::ErrorStatus;
    return 0;
  }
  // libcurl reports -1 when the answer gives no length. That is never above the limit, so such a
  // body is read and on_body enforces the limit instead.
  curl_off_t length = -1;
  if (curl_easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
      length > static_cast<curl_off_t>(t->max_body)) {
    t->stop = Transfer::Stop::AnnouncedTooLarge;
    return 0;
  }
  return n;
}

// libcurl calls this once per header line, with text that is not null-terminated. The return value
// must be the full n, line ending included, even though only the trimmed view is parsed.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.empty()) return end_of_headers(t, n);
  // A status line starts the headers of a new answer (after 100 Continue, say).
  if (line.starts_with("HTTP/")) {
    t->headers.clear();
    return n;
  }
  // Splits at the first colon only, so a value may contain colons itself. Repeated names are kept
  // as separate entries in order of arrival, and Response::header finds the first.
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
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// Gives nullopt for a part the address does not have, such as a port that was not written out,
// since no flag asks for the default one. The text belongs to libcurl and must go back through
// curl_free, hence the copy.
std::optional<std::string> url_part(CURLU* u, CURLUPart part) {
  char* out = nullptr;
  if (curl_url_get(u, part, &out, 0) != CURLUE_OK || !out) return std::nullopt;
  std::string text(out);
  curl_free(out);
  return text;
}

// Treats an address without a host as a failure, so web_redirects refuses it even when its host
// list is empty.
std::optional<std::pair<std::string, std::string>> scheme_and_host(std::string_view url) {
  auto parts = parse_url(url);
  if (!parts || parts->host.empty()) return std::nullopt;
  return std::pair{std::move(parts->scheme), std::move(parts->host)};
}

// A Location value made absolute against the address that answered; any
// scheme parses, so that the redirect check sees (and can refuse) it.
std::string resolve_location(const std::string& base, const std::string& location) {
  Url u(curl_url());
  if (!u ||
      curl_url_set(u.get(), CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
      curl_url_set(u.get(), CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
          CURLUE_OK) {
    return location;
  }
  return url_part(u.get(), CURLUPART_URL).value_or(location);
}

// A redirect target as an error text may show it: scheme, host, port and path.
// The query and the fragment may carry a secret (a key sent in the query comes
// back in a redirect's Location), and user info is one, so they are left out.
std::string target_for_text(const std::string& url) {
  Url u(curl_url());
  if (!u ||
      curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return "an unreadable address";
  }
  std::string text = url_part(u.get(), CURLUPART_SCHEME).value_or("") + ":";
  auto host = url_part(u.get(), CURLUPART_HOST);
  if (!host) return text;  // "mailto:", "data:": what follows is not a path
  text += "//" + *host;
  if (auto port = url_part(u.get(), CURLUPART_PORT)) text += ":" + *port;
  text += url_part(u.get(), CURLUPART_PATH).value_or("");
  return text;
}

// Wakes a transfer loop when a stop token is stopped.
struct Waker {
  CURLM* multi;
  std::atomic<bool>* stopped;
  // May run on whichever thread requests the stop. The flag is stored before the wake-up so that
  // the loop finds it set when its poll returns. A wake-up sent while no poll is waiting makes the
  // next poll return at once, so it is not lost.
  void operator()() const {
    stopped->store(true);
    curl_multi_wakeup(multi);
  }
};

}  // namespace

std::optional<UrlParts> parse_url(std::string_view url) {
  Url u(curl_url());
  if (!u) return std::nullopt;
  // libcurl needs a null-terminated string, which a string_view does not promise.
  std::string text(url);
  // Any scheme parses, so that callers can name a refused one; no default scheme.
  if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  auto scheme = url_part(u.get(), CURLUPART_SCHEME);
  if (!scheme) return std::nullopt;
  UrlParts parts;
  parts.scheme = std::move(*scheme);
  parts.host = url_part(u.get(), CURLUPART_HOST).value_or("");
  parts.url = url_part(u.get(), CURLUPART_URL).value_or(text);
  return parts;
}

void init_http() {
  // A function-local static: the first caller runs the set-up, the others wait for it.
  static const CURLcode once = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)once;
}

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

RedirectCheck web_redirects(std::vector<std::string> hosts, bool allow_http) {
  // The returned check owns its host list, so it may outlive the caller's vector. The parsed host
  // carries no port, so the port plays no part in the match, and a subdomain of a listed host does
  // not match it.
  return [hosts = std::move(hosts), allow_http](std::string_view url) {
    auto parts = scheme_and_host(url);
    if (!parts) return false;
    if (!iequals(parts->first, "https") && !(allow_http && iequals(parts->first, "http"))) {
      return false;
    }
    return hosts.empty() || std::any_of(hosts.begin(), hosts.end(), [&](const std::string& h) {
             return iequals(h, parts->second);
           });
  };
}

namespace {

// A transfer handle and the multi handle it runs in. The multi handle holds
// the live connections, so each pair keeps its own between requests.
struct Handle {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
};

// Accepts a half-made pair, which is what new_handle passes when only one of the two could be
// created. The easy handle goes first and must already be out of the multi handle, as run leaves
// it.
void free_handle(Handle h) {
  if (h.easy) curl_easy_cleanup(h.easy);
  if (h.multi) curl_multi_cleanup(h.multi);
}

std::optional<Handle> new_handle() {
  Handle h{curl_easy_init(), curl_multi_init()};
  if (!h.easy || !h.multi) {
    free_handle(h);
    return std::nullopt;
  }
  return h;
}

}  // namespace

struct HttpClient::Impl {
  Options options;
  // Guards idle only. The members below are mutable because send is const and yet borrows handles
  // and counts transfers.
  mutable std::mutex mutex;
  mutable std::vector<Handle> idle;
  mutable std::atomic<std::uint64_t> requests{0};
  mutable std::atomic<std::uint64_t> connections{0};

  // Frees only the idle pairs; a pair in use belongs to its running send, which gives it back to
  // this object. Every request must therefore have ended before the client is destroyed.
  ~Impl() {
    for (Handle h : idle) free_handle(h);
  }

  // Takes the pair returned last, whose connections have had the least time to go stale. An empty
  // pool is no error: a new pair is made, outside the lock so that other threads need not wait for
  // it.
  std::optional<Handle> take() const {
    {
      std::lock_guard lock(mutex);
      if (!idle.empty()) {
        Handle h = idle.back();
        idle.pop_back();
        return h;
      }
    }
    return new_handle();
  }

  // Surplus pairs are closed together with their connections, again outside the lock. If 10
  // requests overlap, 8 pairs stay and 2 are freed as they finish.
  void give_back(Handle h) const {
    {
      std::lock_guard lock(mutex);
      if (idle.size() < kMaxIdleHandles) {
        idle.push_back(h);
        return;
      }
    }
    free_handle(h);
  }

  // Holds references into the request and into send's local variables, so it must not outlive the
  // perform call it is built for.
  struct Hop {
    Method method;
    const std::string& url;
    const Headers& extra;
    const std::optional<std::string>& body;
    std::chrono::milliseconds time_left;
    bool follow_redirects;
    bool read_error_body;
  };
  // One transfer on `h`; a redirect answer comes back as a Response.
  std::expected<Response, HttpError> perform(Handle h, const Hop& hop,
                                             const std::stop_token& request_stop) const;
  std::expected<Response, HttpError> send(const Request& request) const;
};

namespace {

// Runs the transfer in `h.multi` until it ends or a stop token is stopped.
// Returns the transfer's result code and whether it was cancelled.
std::pair<CURLcode, bool> run(Handle h, const std::stop_token& a, const std::stop_token& b) {
  // Declared before the two callbacks so that it is destroyed after them. Destroying a
  // stop_callback waits for a call in progress on another thread, so no Waker can touch the flag
  // once it is gone.
  std::atomic<bool> stopped{false};
  std::optional<std::stop_callback<Waker>> wake_a, wake_b;
  // If the token is already stopped, emplace runs the Waker right here and the loop below ends
  // before any network work.
  if (a.stop_possible()) wake_a.emplace(a, Waker{h.multi, &stopped});
  if (b.stop_possible()) wake_b.emplace(b, Waker{h.multi, &stopped});
  CURLcode result = CURLE_OK;
  bool cancelled = false;
  // On failure the easy handle never joined the multi handle, so this returns without the removal
  // at the end.
  if (curl_multi_add_handle(h.multi, h.easy) != CURLM_OK) return {CURLE_FAILED_INIT, false};
  for (;;) {
    // Looked at before each round of work. A stop that arrives in the round in which the transfer
    // completes does not discard the finished result.
    if (stopped.load()) {
      cancelled = true;
      break;
    }
    int running = 0;
    if (curl_multi_perform(h.multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    bool done = false;
    int left = 0;
    // The queue is drained completely, since a message left in it would be met by the next request
    // that uses this pair.
    while (CURLMsg* msg = curl_multi_info_read(h.multi, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == h.easy) {
        result = msg->data.result;
        done = true;
      }
    }
    if (done || running == 0) break;
    // Returns on socket activity, on a libcurl timer, on a Waker's call or after kPollMs,
    // whichever comes first.
    curl_multi_poll(h.multi, nullptr, 0, kPollMs, nullptr);
  }
  // Removing a handle mid-transfer closes its connection instead of keeping it.
  curl_multi_remove_handle(h.multi, h.easy);
  return {result, cancelled};
}

// headers_done decides both phase and status. An answer of 200 refused for its announced length
// gives phase Body and status 200, while a failed handshake gives phase Request and status 0.
HttpError error_of(ErrorKind kind, std::string message, const Transfer& t, std::string url) {
  HttpError e;
  e.kind = kind;
  e.message = std::move(message);
  e.phase = t.headers_done ? Phase::Body : Phase::Request;
  e.status = t.headers_done ? t.status : 0;
  e.url = std::move(url);
  return e;
}

}  // namespace

std::expected<Response, HttpError> HttpClient::Impl::perform(
    Handle handle, const Hop& hop, const std::stop_token& request_stop) const {
  CURL* h = handle.easy;
  // Reset clears the options but keeps the handle's TLS session cache; the
  // live connections stay in the multi handle: that makes the next request cheap.
  curl_easy_reset(h);
  char errbuf[CURL_ERROR_SIZE] = {0};
  Transfer transfer;
  transfer.handle = h;
  transfer.max_body = options.max_body_bytes;
  transfer.follow_redirects = hop.follow_redirects;
  transfer.read_error_body = hop.read_error_body;

  // The connection gets no more time than the request has left: with a limit of 5000 ms and 2000
  // ms remaining, it gets 2000.
  const auto connect_timeout =
      options.connect_timeout ? std::min(*options.connect_timeout, hop.time_left) : hop.time_left;
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  // Keeps libcurl from using signals for its time-outs, which would not work in a program that
  // runs requests on several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_URL, hop.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, options.allow_http ? "http,https" : "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);  // every hop is checked in send()
  // Must be above zero, because libcurl reads 0 as no limit at all. send gives up before it would
  // pass such a value.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(hop.time_left.count()));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout.count()));
  if (options.no_proxy) curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 makes libcurl match the certificate against the host name, 0 skips that match. The
  // certificate chain is verified in both cases.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, options.verify_host ? 2L : 0L);
  curl_blob blob{};
  if (!options.ca_pem.empty()) {
    blob.data = const_cast<char*>(options.ca_pem.data());
    blob.len = options.ca_pem.size();
    // libcurl reads the text in place, without a copy. It stays valid because options belongs to
    // Impl, whose destructor frees the idle handles before its members go away.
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
  // libcurl returns the head of the list, which is the old head unless the list was empty.
  // Ownership is released first because a plain reset with the same pointer would free the list
  // just extended. On failure the old list is kept as it was.
  auto append = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (next) {
      headers.release();
      headers.reset(next);
    }
  };
  // A default gives way to a request header of the same name in any case: a default Accept is left
  // out when the request brings its own accept. Repeated names within one list are all sent.
  for (const auto& [name, value] : options.default_headers) {
    bool overridden = std::any_of(hop.extra.begin(), hop.extra.end(),
                                  [&](const auto& e) { return iequals(e.first, name); });
    if (!overridden) append(name + ": " + value);
  }
  for (const auto& [name, value] : hop.extra) append(name + ": " + value);
  append("Expect:");  // no 100-continue round trip for bodies
  // libcurl keeps only the pointer, so the list must live until run has returned.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  std::string method_text(method_name(hop.method));
  switch (hop.method) {
    case Method::Get:
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
      break;
    case Method::Post:
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      break;
    default:
      // Changes only the verb. What is sent with it depends on whether a body is set below.
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method_text.c_str());
      break;
  }
  if (hop.body) {
    // Setting POSTFIELDS turns the request into a POST, so a GET with a body needs its verb put
    // back. PUT, PATCH and DELETE already have theirs from the switch above.
    if (hop.method == Method::Get) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
    // The bytes are not copied, so the body must outlive the transfer. The size is passed
    // separately because the body may contain null bytes. libcurl adds a form Content-Type of its
    // own unless the headers name one.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, hop.body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body->size()));
  } else if (hop.method == Method::Post) {
    // Without this, libcurl would fetch the body of a POST from its read callback, which reads
    // standard input by default.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
  }

  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);

  auto [code, cancelled] = run(handle, options.stop, request_stop);
  // Counts failed and cancelled transfers too. Relaxed order is enough because no other data is
  // published through these counters.
  requests.fetch_add(1, std::memory_order_relaxed);
  long connects = 0;
  // The number is 0 when the transfer ran over a connection that was still open.
  if (curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK && connects > 0) {
    connections.fetch_add(static_cast<std::uint64_t>(connects), std::memory_order_relaxed);
  }
  // The handle must not keep pointers into this frame.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);

  if (cancelled)
    return std::unexpected(error_of(ErrorKind::Cancelled, "request cancelled", transfer, hop.url));
  using Stop = Transfer::Stop;
  // Checked before the result code, because a callback that returns 0 shows up there only as a
  // general write error.
  switch (transfer.stop) {
    case Stop::AnnouncedTooLarge:
      return std::unexpected(
          error_of(ErrorKind::AnnouncedTooLarge,
                   "announced body exceeds " + std::to_string(options.max_body_bytes) + " bytes",
                   transfer, hop.url));
    case Stop::BodyTooLarge:
      return std::unexpected(
          error_of(ErrorKind::TooLarge,
                   "response body exceeds " + std::to_string(options.max_body_bytes) + " bytes",
                   transfer, hop.url));
    case Stop::Redirect:
    case Stop::ErrorStatus:
      code = CURLE_OK;  // the answer's headers are all that was wanted
      break;
    case Stop::None:
      break;
  }
  if (code != CURLE_OK) {
    // libcurl does not fill the buffer for every failure; the generic text for the code stands in
    // then.
    std::string message = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
    return std::unexpected(error_of(kind_of(code), std::move(message), transfer, hop.url));
  }

  Response response;
  response.status = transfer.status;
  if (!transfer.headers_done) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  response.headers = std::move(transfer.headers);
  response.body = std::move(transfer.body);
  response.url = hop.url;
  return response;
}

std::expected<Response, HttpError> HttpClient::Impl::send(const Request& request) const {
  if (options.stop.stop_requested() || request.stop.stop_requested()) {
    return std::unexpected(
        HttpError{ErrorKind::Cancelled, "request cancelled", Phase::Request, 0, request.url});
  }
  auto taken = take();
  if (!taken) {
    return std::unexpected(HttpError{ErrorKind::Other, "cannot create a transfer handle",
                                     Phase::Build, 0, request.url});
  }
  // Returns the pair on every way out of this function. All hops share it, so a redirect to the
  // same server can reuse the connection.
  struct Return {
    const Impl* impl;
    Handle h;
    ~Return() { impl->give_back(h); }
  } guard{this, *taken};

  using Clock = std::chrono::steady_clock;
  // One deadline covers all hops: with 30000 ms in total, a first hop of 12000 leaves the second
  // 18000. The steady clock keeps it unaffected by changes to the system time.
  const auto deadline = Clock::now() + request.timeout.value_or(options.timeout);
  // The request's check replaces the client's; the two are not combined. If both are empty, a
  // redirect answer is returned as it is, body included.
  const RedirectCheck& check = request.redirect ? request.redirect : options.redirect;
  // Working copies, since a redirect may change all three while the caller's request stays const.
  Method method = request.method;
  std::string url = request.url;
  std::optional<std::string> body = request.body;
  for (int hop = 0;; ++hop) {
    // The cast rounds towards zero, so 0.4 ms left counts as 0 and ends here as a time-out.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return std::unexpected(
          HttpError{ErrorKind::Timeout, "operation timed out", Phase::Request, 0, url});
    }
    auto response =
        perform(guard.h,
                Hop{method, url, request.headers, body, left, bool(check), request.read_error_body},
                request.stop);
    if (!response || !check || !is_redirect_status(response->status)) return response;
    auto location = response->header("Location");
    if (!location) return response;  // a 3xx without a Location is an answer like any other
    // Resolved against the address of this hop, not the first one, as relative locations in a
    // chain require.
    std::string next = resolve_location(url, *location);
    // hop equals the number of redirects already followed. With a maximum of 5, hops 0 to 5 make
    // six transfers, and a redirect in the sixth answer is an error.
    if (hop >= options.max_redirects) {
      return std::unexpected(
          HttpError{ErrorKind::Redirect, "too many redirects", Phase::Request, 0, url});
    }
    if (!check(next)) {
      return std::unexpected(HttpError{ErrorKind::Redirect,
                                       "redirect to " + target_for_text(next) + " refused",
                                       Phase::Request, 0, url});
    }
    long s = response->status;
    // 303 turns any method into a GET without a body, 301 and 302 do so only for POST, and 307 and
    // 308 repeat the request unchanged. After a 302, a POST becomes a GET but a PUT stays a PUT
    // with its body.
    if (s == 303 || ((s == 301 || s == 302) && method == Method::Post)) {
      method = Method::Get;
      body.reset();
    }
    // Replaced last, so that the errors above name the address that sent the redirect.
    url = std::move(next);
  }
}

namespace {

Request make_request(Method method, std::string url, Headers headers,
                     std::optional<std::string> body) {
  Request r;
  r.method = method;
  r.url = std::move(url);
  r.headers = std::move(headers);
  r.body = std::move(body);
  return r;
}

}  // namespace

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Moving passes on the Impl pointer, so the pool and the counters keep their place in memory. A
// moved-from client has no Impl and may only be assigned to or destroyed.
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

// The global set-up has to come before the first handle. One pair is made at once, so that a
// failure shows here rather than in the first request, and it becomes the first entry of the pool.
// No lock is needed, as no other thread can know this Impl yet.
std::expected<HttpClient, HttpError> HttpClient::create(Options options) {
  init_http();
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  auto h = new_handle();
  if (!h) {
    return std::unexpected(
        HttpError{ErrorKind::Other, "cannot create a transfer handle", Phase::Build, 0, {}});
  }
  impl->idle.push_back(*h);
  return HttpClient(std::move(impl));
}

std::expected<Response, HttpError> HttpClient::send(const Request& request) const {
  return impl_->send(request);
}

std::expected<Response, HttpError> HttpClient::get(std::string url, Headers headers) const {
  return send(make_request(Method::Get, std::move(url), std::move(headers), std::nullopt));
}

// nullopt and an empty string both send a POST with a body of length 0.
std::expected<Response, HttpError> HttpClient::post(std::string url,
                                                    std::optional<std::string> body,
                                                    Headers headers) const {
  return send(make_request(Method::Post, std::move(url), std::move(headers), std::move(body)));
}

// The body always counts as present, so an empty string is sent as a body of length 0 rather than
// as no body.
std::expected<Response, HttpError> HttpClient::put(std::string url, std::string body,
                                                   Headers headers) const {
  return send(make_request(Method::Put, std::move(url), std::move(headers), std::move(body)));
}

std::expected<Response, HttpError> HttpClient::patch(std::string url, std::string body,
                                                     Headers headers) const {
  return send(make_request(Method::Patch, std::move(url), std::move(headers), std::move(body)));
}

// The two counters are read one after the other, so a transfer that ends in between may show in
// only one of them.
Stats HttpClient::stats() const {
  return Stats{impl_->requests.load(), impl_->connections.load()};
}

// The reference points into the Impl. It survives a move of the client but not the destruction of
// the client that then holds the Impl.
const Options& HttpClient::options() const {
  return impl_->options;
}

}  // namespace vorn::net
