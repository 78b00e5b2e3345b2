#include "asset_cache.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "logging/log.h"
#include "net/http_client.h"
#include "util/ascii.h"
#include "util/cache_age.h"
#include "util/cached_file.h"
#include "util/files.h"
#include "util/private_dirs.h"
#include "util/result.h"
#include "util/utf8.h"
#include "util/write_atomic.h"
#include "web/settings.h"

namespace vorn::asset_cache {

namespace fs = std::filesystem;

Settings Settings::from_env() {
  Settings s;
  if (const char* v = std::getenv("VORN_ASSET_MAIN_HOST"); v && *v) s.main_host = v;
  if (const char* v = std::getenv("VORN_ASSET_CDN_HOST"); v && *v) s.cdn_host = v;
  s.allow_http = web::allow_http();
  return s;
}

Result<AssetKind> parse_kind(std::string_view text) {
  if (text == "champion") return AssetKind::Champion;
  if (text == "item") return AssetKind::Item;
  if (text == "spell") return AssetKind::Spell;
  if (text == "perk") return AssetKind::Perk;
  return std::unexpected(std::string("asset kind invalid"));
}

std::string_view kind_text(AssetKind kind) {
  switch (kind) {
    case AssetKind::Champion:
      return "champion";
    case AssetKind::Item:
      return "item";
    case AssetKind::Spell:
      return "spell";
    case AssetKind::Perk:
      return "perk";
  }
  return "champion";
}

Result<ParsedUrl> check_remote_url(std::string_view url, const Settings& settings) {
  // Any scheme parses (the scheme check below names the fault); no default scheme.
  auto parts = net::parse_url(url);
  if (!parts) return std::unexpected(std::string("asset url invalid"));
  std::string s = util::ascii_lower(parts->scheme);
  if (s != "https" && !(settings.allow_http && s == "http"))
    return std::unexpected(std::string("asset url must use https"));
  std::string hl = util::ascii_lower(parts->host);
  if (hl.empty() || (hl != settings.main_host && hl != settings.cdn_host))
    return std::unexpected(std::string("asset host not allowed"));
  return ParsedUrl{parts->url, s, hl};
}

Result<fs::path> image_path(const host::App& app, std::string_view kind, std::int64_t id) {
  if (app.cache_dir().empty()) return std::unexpected(std::string("unknown path: no cache folder"));
  return app.cache_dir() / "quor-images" / std::string(kind) / (std::to_string(id) + ".png");
}

Result<std::string> path_string(const fs::path& path) {
  // Paths are bytes on Linux; the reply is JSON text and needs valid UTF-8.
  const std::string& s = path.native();
  if (!util::utf8::is_valid(s)) return std::unexpected(std::string("asset cache path invalid"));
  return s;
}

namespace {

// The file's metadata when it is an image to serve: a regular file (links
// followed) of at least one byte, whatever its age.
std::optional<util::FileInfo> image_file(const fs::path& path) {
  auto file = util::file_info(path);
  if (!file || !file->regular || file->size == 0) return std::nullopt;
  return file;
}

}  // namespace

bool is_fresh(const fs::path& path, fs::file_time_type now) {
  const auto file = image_file(path);
  if (!file) return false;
  // Whole seconds below 30 days: nanoseconds below 30 days' nanoseconds.
  using std::chrono::nanoseconds;
  const auto now_ns = std::chrono::duration_cast<nanoseconds>(
      std::chrono::file_clock::to_sys(now).time_since_epoch());
  return util::is_fresh_age(now_ns.count(), file->modified_ns,
                            std::chrono::duration_cast<nanoseconds>(kFreshFor).count());
}

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int kMaxRedirects = 10;

// The HTTP client's texts of the image cache, each naming the address.
constexpr web::FailureTexts kDownloadTexts{
    .transfer = "error sending request for url ({url}): {reason}",
    .request = "error sending request for url ({url}): {reason}",
    .redirects = "error following redirect for url ({url}): {reason}",
    .status = "HTTP status {class} ({code}) for url ({url})",
    .body = "error sending request for url ({url}): {reason}",
    .too_large = "asset image size invalid",
    .announced_too_large = "asset image is too large",
};

// Remote addresses are whole: the source has no base. Every hop and the
// address that answers must pass check_remote_url; its text is the failure.
web::Source image_source(const Settings& settings) {
  return web::Source{.timeout = kRequestTimeLimit,
                     .max_body_bytes = kMaxImageBytes,
                     .max_redirects = kMaxRedirects,
                     .check = [settings](std::string_view url) -> Result<void> {
                       VORN_TRY_VOID(check_remote_url(url, settings));
                       return {};
                     },
                     .allow_http = settings.allow_http,
                     .texts = kDownloadTexts};
}

}  // namespace

Result<void> AssetCache::download(const ParsedUrl& start, const fs::path& path) {
  auto answer = client_.get(start.url);
  if (!answer) return std::unexpected(std::move(answer.error().text));
  const std::string& body = answer->body;
  if (body.empty()) return std::unexpected(std::string("asset image size invalid"));
  if (body.size() < 8 || std::memcmp(body.data(), kPngSignature, 8) != 0)
    return std::unexpected(std::string("asset image format invalid"));
  return util::write_atomic(path, body);
}

Result<std::shared_ptr<AssetCache>> AssetCache::create(Settings settings, std::stop_token stop) {
  auto client = web::SourceClient::keeping_connections(image_source(settings), std::move(stop));
  if (!client) return std::unexpected(std::move(client.error().text));
  return std::shared_ptr<AssetCache>(new AssetCache(std::move(settings), std::move(*client)));
}

Result<std::string> AssetCache::cache_image(const host::App& app, std::string_view kind_arg,
                                            std::int64_t asset_id, std::string_view remote_url) {
  VORN_TRY(kind, parse_kind(kind_arg));
  if (asset_id < 1) return std::unexpected(std::string("asset id invalid"));
  VORN_TRY(url, check_remote_url(remote_url, settings_));
  VORN_TRY(path, image_path(app, kind_text(kind), asset_id));
  // One download per image at a time; a caller that waited finds the image
  // its predecessor fetched fresh, and tries again where that one failed.
  const util::CachedFile<fs::path> file{
      .path = path,
      .read = [](const fs::path& p) -> Result<fs::path> {
        if (!image_file(p)) return std::unexpected(std::string("no image file"));
        return p;
      },
      .file_is_fresh = [](const fs::path& p) { return is_fresh(p); },
      .waiting = util::Waiting::InTurns,
      .refreshes = &downloads_by_key_,
      .key = std::string(kind_text(kind)) + ":" + std::to_string(asset_id),
      .warn_old =
          [&](const std::string& why) {
            VORN_LOG_WARN("VORN", "using stale {} image {}: {}", kind_text(kind), asset_id, why);
          },
  };
  VORN_TRY(served, util::load_cached<fs::path>(file, [&]() -> Result<fs::path> {
             downloads_.acquire();
             struct Permit {
               std::counting_semaphore<kDownloadPermits>& s;
               ~Permit() { s.release(); }
             } permit{downloads_};
             // The first image makes the cache folder; the folders inside it
             // are reached through it alone.
             VORN_TRY_VOID(util::create_private_dirs(app.cache_dir()));
             VORN_TRY_VOID(download(url, path));
             return path;
           }));
  return path_string(served);
}

void register_asset_cache_commands(host::CommandTable& table) {
  table.add("cache_asset_image", host::Runs::Task, [](const host::Args& args) -> host::Reply {
    VORN_TRY(kind, args.text("kind"));
    VORN_TRY(id, args.i64("assetId"));
    VORN_TRY(url, args.text("remoteUrl"));
    VORN_TRY(state, args.state<AssetCache>("state"));
    VORN_TRY(path, state->cache_image(args.app(), kind, id, url));
    return host::reply_json(nlohmann::ordered_json(path));
  });
}

}  // namespace vorn::asset_cache
