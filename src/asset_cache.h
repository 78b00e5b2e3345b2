#pragma once
// The image cache behind cache_asset_image: one PNG per kind and id under
// <cache dir>/quor-images/<kind>/<id>.png, downloaded from the game-data
// mirror when missing or 30 days old, and answered with its local path.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <semaphore>
#include <stop_token>
#include <string>
#include <string_view>

#include "host/app.h"
#include "host/dispatcher.h"
#include "util/cached_file.h"
#include "util/result.h"
#include "web/source.h"

namespace vorn::asset_cache {

enum class AssetKind { Champion, Item, Spell, Perk };

inline constexpr std::uint64_t kMaxImageBytes = 5 * 1024 * 1024;  // announced and read
inline constexpr std::chrono::seconds kFreshFor{2'592'000};       // 30 days
inline constexpr std::chrono::seconds kRequestTimeLimit{15};
inline constexpr int kDownloadPermits = 8;

// The two allowed hosts (the mirror's main host and its content-delivery host).
// From the environment: VORN_ASSET_MAIN_HOST and VORN_ASSET_CDN_HOST. Plain
// http (VORN_WEB_ALLOW_HTTP=1) exists for tests against local servers only.
struct Settings {
  std::string main_host = "raw.communitydragon.org";
  std::string cdn_host = "cdn.communitydragon.org";
  bool allow_http = false;
  static Settings from_env();
};

struct ParsedUrl {
  std::string url;
  std::string scheme;
  std::string host;  // lower-cased, without port
};

Result<AssetKind> parse_kind(std::string_view text);
std::string_view kind_text(AssetKind kind);
Result<ParsedUrl> check_remote_url(std::string_view url, const Settings& settings);
Result<std::filesystem::path> image_path(const host::App& app, std::string_view kind,
                                         std::int64_t id);
Result<std::string> path_string(const std::filesystem::path& path);
// A non-empty regular file (links followed) modified less than 30 days before
// `now`; a modification time in the future is not fresh.
bool is_fresh(const std::filesystem::path& path,
              std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

class AssetCache {
 public:
  // Fails with the HTTP client's text when it cannot be built. A stop request
  // on `stop` ends the running downloads (the program's shutdown).
  static Result<std::shared_ptr<AssetCache>> create(Settings settings, std::stop_token stop = {});

  // The command's work after the argument readers: kind, id, URL, path,
  // freshness, then one download per image at a time and at most eight at once.
  Result<std::string> cache_image(const host::App& app, std::string_view kind,
                                  std::int64_t asset_id, std::string_view remote_url);

  const Settings& settings() const { return settings_; }

 private:
  AssetCache(Settings settings, web::SourceClient client)
      : settings_(std::move(settings)), client_(std::move(client)) {}
  Result<void> download(const ParsedUrl& url, const std::filesystem::path& path);

  Settings settings_;
  web::SourceClient client_;  // 15 s per request, every hop checked; connections kept
  util::Refreshes<std::filesystem::path> downloads_by_key_;  // "KIND:ID": one download at a time
  std::counting_semaphore<kDownloadPermits> downloads_{kDownloadPermits};
};

void register_asset_cache_commands(host::CommandTable& table);

}  // namespace vorn::asset_cache
