#include "lcu/client.h"

#include <cstdlib>
#include <thread>

#include "json/compact.h"
#include "json/parse.h"
#include "lcu/root_ca.h"
#include "util/files.h"
#include "util/unicode_space.h"

namespace vorn::lcu::client {
namespace {

Result<nlohmann::json> parse_json(const std::string& body) {
  return json::parse(body);
}

std::string dump(const nlohmann::json& body) {
  return json::compact_text_lossy(body);
}

// Both ends count: 204 is a success, 304 is not.
bool is_success(long status) {
  return status >= 200 && status <= 299;
}

// One request's result as the League client's errors: a failure after a
// status arrived is HttpStatus for a status outside 200-299, whatever became
// of its body, and InvalidResponse (the body could not be read) for a 2xx.
std::expected<net::Response, LcuError> answer_of(std::expected<net::Response, net::HttpError> r) {
  // A complete answer is passed on even when its status is 404 or 500; the caller has to test
  // is_success.
  if (r) return std::move(*r);
  const net::HttpError& e = r.error();
  // Only in this phase has a status arrived, so e.status is read nowhere else. A broken body after
  // a 500 gives HttpStatus 500, the same break after a 200 gives InvalidResponse.
  if (e.phase == net::Phase::Body) {
    if (!is_success(e.status))
      return std::unexpected(LcuError::http_status(static_cast<std::uint16_t>(e.status)));
    return std::unexpected(LcuError::invalid_response(e.message));
  }
  return std::unexpected(LcuError::from_http_error(e));
}

// Bodies of answers outside 200-299 are read (and dropped) so that the
// connection stays usable for the next request: the loops meet refusals (a
// 500 on a bench swap) many times a second. Whatever becomes of such a body,
// the answer is HttpStatus (answer_of).
net::Request request_to(net::Method method, std::string url) {
  net::Request r;
  r.method = method;
  r.url = std::move(url);
  return r;
}

}  // namespace

// A non-empty environment variable takes precedence over the embedded certificate. When its file
// is unreadable or empty the call fails instead of falling back, so a mistyped path shows up at
// once.
Result<std::string> trusted_root_ca() {
  const char* path = std::getenv(kRootCaEnv);
  if (!path || !*path) return std::string(embedded_root_ca());
  auto pem = util::read_file(path);
  if (!pem || pem->empty()) return std::unexpected("cannot read the LCU root certificate file");
  return std::move(*pem);
}

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each begun group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts keep bytes above 127 from being sign-extended over the other bits of the group.
    std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                      (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                      static_cast<unsigned char>(bytes[i + 2]);
    // "Man" is 0x4D616E, which splits into 19, 22, 5, 46 and gives "TWFu".
    for (int s : {18, 12, 6, 0}) out += kAlphabet[(n >> s) & 63];
  }
  // One or two bytes are left over, and the missing bits count as zero: "M" gives "TQ==", "Ma"
  // gives "TWE=".
  if (std::size_t rest = bytes.size() - i; rest) {
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

Result<LcuClient> LcuClient::create(std::uint16_t port, std::string_view token,
                                    std::uint64_t timeout_seconds, RetrySleep sleep,
                                    std::stop_token stop) {
  VORN_TRY(ca, trusted_root_ca());
  net::Options o;
  std::string credentials = "riot:";
  credentials += token;
  o.default_headers = {{"Authorization", "Basic " + base64(credentials)}};
  o.timeout = std::chrono::seconds(timeout_seconds);
  o.connect_timeout = o.timeout;
  o.no_proxy = true;
  // With redirects off, a 3xx comes back as an ordinary answer and ends as HttpStatus in the
  // callers.
  o.redirect = nullptr;
  o.ca_pem = std::move(ca);
  o.cipher_list = "DEFAULT:@SECLEVEL=0";
  // Copied, not moved: the client built below keeps the same token for its retry check.
  o.stop = stop;
  auto http = net::HttpClient::create(std::move(o));
  if (!http) return std::unexpected(http.error().message);
  // Calling an empty std::function throws, so the default has to be filled in before the first
  // retry.
  if (!sleep) sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  return LcuClient("https://127.0.0.1:" + std::to_string(port), std::move(*http), std::move(sleep),
                   std::move(stop));
}

// At most two passes: the second one has attempt == 1 and so always returns. Repeating is limited
// to GET, which by HTTP's rules asks for no change.
std::expected<net::Response, LcuError> LcuClient::get_with_retry(const std::string& url) const {
  for (int attempt = 0;; ++attempt) {
    auto r = http_.send(request_to(net::Method::Get, url));
    // Only a first attempt that got no answer at all is sent again, and not
    // once the program is stopping.
    if (!r && attempt == 0 && !stop_.stop_requested() && r.error().phase == net::Phase::Request &&
        (r.error().is_timeout() || r.error().is_connect())) {
      sleep_(kRetryDelay);
      continue;
    }
    return answer_of(std::move(r));
  }
}

// The path is appended directly to the base URL, so it must begin with a slash. An empty 2xx body
// is InvalidResponse here, whereas request() reads it as null.
std::expected<nlohmann::json, LcuError> LcuClient::get_json(std::string_view path,
                                                            const Query& query) const {
  VORN_TRY(r, get_with_retry(net::with_query(base_url_ + std::string(path), query)));
  if (!is_success(r.status)) {
    return std::unexpected(LcuError::http_status(static_cast<std::uint16_t>(r.status)));
  }
  auto json = parse_json(r.body);
  if (!json) return std::unexpected(LcuError::invalid_response(json.error()));
  return std::move(*json);
}

std::expected<nlohmann::json, LcuError> LcuClient::current_summoner() const {
  return get_json("/lol-summoner/v1/current-summoner");
}

// Sent once only: when the answer is lost, the client may already have acted on the request.
std::expected<void, LcuError> LcuClient::post(std::string_view path) const {
  auto r = http_.send(request_to(net::Method::Post, base_url_ + std::string(path)));
  // A 2xx is success whatever becomes of its body, which is not needed.
  if (!r && r.error().phase == net::Phase::Body && is_success(r.error().status)) return {};
  VORN_TRY(answer, answer_of(std::move(r)));
  if (!is_success(answer.status)) {
    return std::unexpected(LcuError::http_status(static_cast<std::uint16_t>(answer.status)));
  }
  return {};
}

std::expected<nlohmann::json, LcuError> LcuClient::request(
    net::Method method, std::string_view path, const std::optional<nlohmann::json>& body) const {
  net::Request req = request_to(method, base_url_ + std::string(path));
  if (body) {
    req.body = dump(*body);
    req.headers.emplace_back("Content-Type", "application/json");
  }
  VORN_TRY(r, answer_of(http_.send(req)));
  if (!is_success(r.status)) {
    return std::unexpected(LcuError::http_status(static_cast<std::uint16_t>(r.status)));
  }
  // Tested before parsing, because an empty text is not valid JSON.
  if (util::trim_unicode_space(r.body).empty()) return nlohmann::json(nullptr);
  auto json = parse_json(r.body);
  if (!json) return std::unexpected(LcuError::invalid_response(json.error()));
  return std::move(*json);
}

std::expected<nlohmann::json, LcuError> LcuClient::post_json(std::string_view path,
                                                             const nlohmann::json& body) const {
  return request(net::Method::Post, path, body);
}

// The answer is still decoded before it is dropped, so a 2xx with a malformed body is an error
// here, though not in post().
std::expected<void, LcuError> LcuClient::put_json(std::string_view path,
                                                  const nlohmann::json& body) const {
  VORN_TRY_VOID(request(net::Method::Put, path, body));
  return {};
}

std::expected<nlohmann::json, LcuError> LcuClient::patch_json(std::string_view path,
                                                              const nlohmann::json& body) const {
  return request(net::Method::Patch, path, body);
}

}  // namespace vorn::lcu::client
