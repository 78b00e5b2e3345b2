#include "asset_cache.h"

#include <curl/curl.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "logging/log.h"
#include "util/write_atomic.h"

namespace vorn::asset_cache {

namespace fs = std::filesystem;

Settings Settings::from_env() {
  Settings s;
  if (const char* v = std::getenv("VORN_ASSET_MAIN_HOST"); v && *v) s.main_host = v;
  if (const char* v = std::getenv("VORN_ASSET_CDN_HOST"); v && *v) s.cdn_host = v;
  if (const char* v = std::getenv("VORN_ASSET_ALLOW_HTTP"); v && std::string_view(v) == "1")
    s.allow_http = true;
  return s;
}

std::expected<AssetKind, std::string> parse_kind(std::string_view text) {
  if (text == "champion") return AssetKind::Champion;
  if (text == "item") return AssetKind::Item;
  if (text == "spell") return AssetKind::Spell;
  if (text == "perk") return AssetKind::Perk;
  return std::unexpected(std::string("asset kind invalid"));
}

std::string_view kind_text(AssetKind kind) {
  switch (kind) {
    case AssetKind::Champion: return "champion";
    case AssetKind::Item: return "item";
    case AssetKind::Spell: return "spell";
    case AssetKind::Perk: return "perk";
  }
  return "champion";
}

namespace {

std::string lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

struct UrlHandle {
  CURLU* u = curl_url();
  ~UrlHandle() { curl_url_cleanup(u); }
  std::optional<std::string> get(CURLUPart part) const {
    char* out = nullptr;
    if (curl_url_get(u, part, &out, 0) != CURLUE_OK || !out) return std::nullopt;
    std::string s(out);
    curl_free(out);
    return s;
  }
};

void init_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::expected<ParsedUrl, std::string> check_remote_url(std::string_view url,
                                                       const Settings& settings) {
  UrlHandle h;
  std::string text(url);
  // Any scheme parses (the scheme check below names the fault); no default scheme.
  if (!h.u || curl_url_set(h.u, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::unexpected(std::string("asset url invalid"));
  auto scheme = h.get(CURLUPART_SCHEME);
  if (!scheme) return std::unexpected(std::string("asset url invalid"));
  std::string s = lower(*scheme);
  if (s != "https" && !(settings.allow_http && s == "http"))
    return std::unexpected(std::string("asset url must use https"));
  auto host = h.get(CURLUPART_HOST);
  std::string hl = host ? lower(*host) : std::string();
  if (hl.empty() || (hl != settings.main_host && hl != settings.cdn_host))
    return std::unexpected(std::string("asset host not allowed"));
  auto full = h.get(CURLUPART_URL);
  return ParsedUrl{full ? *full : text, s, hl};
}

std::expected<fs::path, std::string> image_path(const host::App& app, std::string_view kind,
                                                std::int64_t id) {
  if (app.cache_dir().empty()) return std::unexpected(std::string("unknown path: no cache folder"));
  return app.cache_dir() / "quor-images" / std::string(kind) / (std::to_string(id) + ".png");
}

std::expected<std::string, std::string> path_string(const fs::path& path) {
  // Paths are bytes on Linux; the reply is JSON text and needs valid UTF-8.
  const std::string& s = path.native();
  nlohmann::json j = s;
  try {
    (void)j.dump();
  } catch (const nlohmann::json::exception&) {
    return std::unexpected(std::string("asset cache path invalid"));
  }
  return s;
}

bool is_fresh(const fs::path& path, fs::file_time_type now) {
  std::error_code ec;
  auto status = fs::status(path, ec);  // follows links
  if (ec || !fs::is_regular_file(status)) return false;
  auto size = fs::file_size(path, ec);
  if (ec || size == 0) return false;
  auto modified = fs::last_write_time(path, ec);
  if (ec || modified > now) return false;
  auto age = std::chrono::duration_cast<std::chrono::seconds>(now - modified);
  return age < kFreshFor;
}

namespace {

bool has_old_file(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec) || ec) return false;
  auto size = fs::file_size(path, ec);
  return !ec && size >= 1;
}

constexpr unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int kMaxRedirects = 10;

struct Transfer {
  CURL* curl = nullptr;
  std::string body;
  std::string location;  // of the answer being read
  long status = 0;
  enum class Stop { None, StatusError, AnnouncedTooLarge, BodyTooLarge, Redirect } stop = Stop::None;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* p) {
  auto* t = static_cast<Transfer*>(p);
  std::size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) t->location.clear();  // a new answer begins
  if (line.size() > 9 && lower(std::string(line.substr(0, 9))) == "location:") {
    auto value = line.substr(9);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
      value.remove_suffix(1);
    t->location = std::string(value);
  }
  if (line == "\r\n" || line == "\n") {  // end of one answer's headers
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    t->status = status;
    if (status >= 100 && status < 200) return n;  // an interim answer; the real one follows
    if (status >= 300 && status < 400 && !t->location.empty()) {
      t->stop = Transfer::Stop::Redirect;
      return 0;  // its body is of no use
    }
    if (status >= 400 && status <= 599) {
      t->stop = Transfer::Stop::StatusError;
      return 0;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > static_cast<curl_off_t>(kMaxImageBytes)) {
      t->stop = Transfer::Stop::AnnouncedTooLarge;
      return 0;
    }
  }
  return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* p) {
  auto* t = static_cast<Transfer*>(p);
  std::size_t n = size * count;
  // Reading stops at the first byte past the limit, whatever was announced.
  if (t->body.size() + n > kMaxImageBytes) {
    t->stop = Transfer::Stop::BodyTooLarge;
    return 0;
  }
  t->body.append(data, n);
  return n;
}

// The Location value made absolute against the address that answered.
std::string resolve_location(const std::string& base, const std::string& location) {
  UrlHandle h;
  if (!h.u || curl_url_set(h.u, CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
      curl_url_set(h.u, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return location;
  return h.get(CURLUPART_URL).value_or(location);
}

std::string status_text(long status, const std::string& url) {
  const char* kind = status < 500 ? "client error" : "server error";
  return "HTTP status " + std::string(kind) + " (" + std::to_string(status) + ") for url (" + url +
         ")";
}

}  // namespace

std::expected<void, std::string> AssetCache::download(const ParsedUrl& start, const fs::path& path) {
  init_curl();
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + kRequestTimeLimit;
  ParsedUrl url = start;
  for (int hop = 0;; ++hop) {
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0)
      return std::unexpected("error sending request for url (" + url.url + "): operation timed out");
    Transfer t;
    t.curl = curl_easy_init();
    if (!t.curl) return std::unexpected(std::string("cannot create an HTTP request"));
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(t.curl, CURLOPT_URL, url.url.c_str());
    curl_easy_setopt(t.curl, CURLOPT_PROTOCOLS_STR, settings_.allow_http ? "http,https" : "https");
    curl_easy_setopt(t.curl, CURLOPT_FOLLOWLOCATION, 0L);  // every hop is checked here
    curl_easy_setopt(t.curl, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
    curl_easy_setopt(t.curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(t.curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(t.curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(t.curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(t.curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(t.curl, CURLOPT_WRITEDATA, &t);
    CURLcode rc = curl_easy_perform(t.curl);
    curl_easy_cleanup(t.curl);

    switch (t.stop) {
      case Transfer::Stop::StatusError:
        return std::unexpected(status_text(t.status, url.url));
      case Transfer::Stop::AnnouncedTooLarge:
        return std::unexpected(std::string("asset image is too large"));
      case Transfer::Stop::BodyTooLarge:
        return std::unexpected(std::string("asset image size invalid"));
      case Transfer::Stop::Redirect: {
        if (hop + 1 > kMaxRedirects)
          return std::unexpected("error following redirect for url (" + url.url +
                                 "): too many redirects");
        auto next = check_remote_url(resolve_location(url.url, t.location), settings_);
        if (!next) return std::unexpected(next.error());
        url = *next;
        continue;
      }
      case Transfer::Stop::None:
        break;
    }
    if (rc != CURLE_OK) {
      std::string why = error[0] ? error : curl_easy_strerror(rc);
      return std::unexpected("error sending request for url (" + url.url + "): " + why);
    }
    if (t.body.empty()) return std::unexpected(std::string("asset image size invalid"));
    if (t.body.size() < 8 || std::memcmp(t.body.data(), kPngSignature, 8) != 0)
      return std::unexpected(std::string("asset image format invalid"));
    return util::write_atomic(path, t.body);
  }
}

std::expected<std::shared_ptr<AssetCache>, std::string> AssetCache::create(Settings settings) {
  init_curl();
  CURL* probe = curl_easy_init();
  if (!probe) return std::unexpected(std::string("cannot create the HTTP client"));
  curl_easy_cleanup(probe);
  return std::shared_ptr<AssetCache>(new AssetCache(std::move(settings)));
}

std::expected<std::string, std::string> AssetCache::cache_image(const host::App& app,
                                                                std::string_view kind_arg,
                                                                std::int64_t asset_id,
                                                                std::string_view remote_url) {
  auto kind = parse_kind(kind_arg);
  if (!kind) return std::unexpected(kind.error());
  if (asset_id < 1) return std::unexpected(std::string("asset id invalid"));
  auto url = check_remote_url(remote_url, settings_);
  if (!url) return std::unexpected(url.error());
  auto path = image_path(app, kind_text(*kind), asset_id);
  if (!path) return std::unexpected(path.error());
  if (is_fresh(*path)) return path_string(*path);

  std::string key = std::string(kind_text(*kind)) + ":" + std::to_string(asset_id);
  std::shared_ptr<std::mutex> key_mutex;
  {
    std::lock_guard lock(locks_mutex_);
    auto& slot = locks_[key];
    if (!slot) slot = std::make_shared<std::mutex>();
    key_mutex = slot;
  }
  std::lock_guard key_lock(*key_mutex);
  if (is_fresh(*path)) return path_string(*path);

  downloads_.acquire();
  struct Permit {
    std::counting_semaphore<kDownloadPermits>& s;
    ~Permit() { s.release(); }
  } permit{downloads_};
  bool old_file = has_old_file(*path);
  auto result = download(*url, *path);
  if (result) return path_string(*path);
  if (old_file) {
    VORN_LOG_WARN("VORN", "using stale {} image {}: {}", kind_text(*kind), asset_id,
                  result.error());
    return path_string(*path);
  }
  return std::unexpected(result.error());
}

void register_asset_cache_commands(host::CommandTable& table) {
  table.add("cache_asset_image", host::Runs::Task, [](const host::Args& args) -> host::Reply {
    auto kind = args.text("kind");
    if (!kind) return std::unexpected(kind.error());
    auto id = args.i64("assetId");
    if (!id) return std::unexpected(id.error());
    auto url = args.text("remoteUrl");
    if (!url) return std::unexpected(url.error());
    auto state = args.state<AssetCache>("state");
    if (!state) return std::unexpected(state.error());
    auto path = (*state)->cache_image(args.app(), *kind, *id, *url);
    if (!path) return std::unexpected(path.error());
    return host::reply_json(nlohmann::ordered_json(*path));
  });
}

}  // namespace vorn::asset_cache
