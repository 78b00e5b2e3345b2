#include "lcu/loadouts/item_build.h"

#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include "json/compact.h"
#include "lcu/loadouts/helpers.h"
#include "util/saturating.h"
#include "util/utf8.h"
#include "util/write_atomic.h"
#include "web/fetch.h"

namespace vorn::lcu::loadouts {

const json::Record<ItemBuildDto>& record_of(json::Tag<ItemBuildDto>) {
  using R = ItemBuildDto;
  static const json::Record<R> record("ItemBuildDto",
                                      {
                                          json::field<&R::starter>("starter"),
                                          json::field<&R::boots>("boots"),
                                          json::field<&R::core>("core"),
                                          json::field<&R::situational>("situational"),
                                          json::field<&R::updated_at>("updatedAt"),
                                          json::field<&R::stale>("stale"),
                                          json::field<&R::quality>("quality"),
                                      });
  return record;
}

std::string ItemBuildDto::serialize() const {
  return json::compact_text_lossy(json::write(*this));
}

Result<ItemBuildDto> ItemBuildDto::deserialize(std::string_view text) {
  return json::read_text<ItemBuildDto>(text);
}

namespace {

constexpr std::chrono::milliseconds kPageTimeout{15'000};
constexpr std::size_t kMaxPageBytes = 32u << 20;

struct LaneBuild {
  std::string_view lane;
  std::vector<std::int64_t> starter, boots, core, situational;
};

const std::vector<LaneBuild>& built_in_builds() {
  static const std::vector<LaneBuild> builds = {
      {"TOP", {1055, 2003}, {3047, 3111}, {3078, 6333, 3053}, {3065, 3071, 3083, 3026}},
      {"JUNGLE", {1101, 2003}, {3047, 3111}, {3078, 6333, 3053}, {3065, 3071, 3026, 3153}},
      {"MIDDLE", {1056, 2003}, {3020, 3158}, {6657, 3089, 4645}, {3135, 3157, 3118, 3165}},
      {"BOTTOM", {1055, 2003}, {3006, 3008}, {6672, 3031, 3085}, {3036, 3072, 3026, 3139}},
      {"UTILITY", {3870, 2003}, {3158, 3117}, {6617, 6620, 3107}, {3222, 3190, 3175, 3109}},
  };
  return builds;
}

std::string page_fetch_failure(const web::FetchError& e) {
  switch (e.kind) {
    case web::FetchFailure::ClientNotBuilt:
      return e.message;
    case web::FetchFailure::HttpStatus:
      return "装备推荐响应失败：" + e.message;
    case web::FetchFailure::BodyReadFailed:
      return "装备推荐解析失败：" + e.message;
    case web::FetchFailure::NotConfigured:
    case web::FetchFailure::RequestFailed:
      break;
  }
  return "装备推荐请求失败：" + e.message;
}

// The build page of `key`, parsed; the failure text of the fetch otherwise.
Result<ItemBuildDto> fetch_item_build(const host::App& app, const std::string& key) {
  auto base = web::base_url_setting(kStatsSiteUrlEnv);
  if (!base)
    return std::unexpected(
        std::string("装备推荐请求失败：statistics site not configured (VORN_STATS_SITE_URL)"));
  web::FetchRequest request;
  request.url = *base + "/lol/champions/" + key + "/build";
  request.headers = {{"User-Agent", "VORN/0.1 League companion"},
                     {"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.7"},
                     {"Accept", "text/html,application/xhtml+xml"}};
  request.timeout = kPageTimeout;
  request.max_body_bytes = kMaxPageBytes;
  request.stop = app.runtime().stop_token();
  auto answer = web::fetch(request);
  if (!answer) return std::unexpected(page_fetch_failure(answer.error()));
  return parse_item_build_page(util::utf8::to_lossy(answer->body), app.clock());
}

bool is_fresh(const ItemBuildDto& cached, std::int64_t now) {
  // A time stamp in the future is no proof of freshness (a clock set back, a
  // file from elsewhere): it counts as stale, as an old one does. An age
  // beyond the 64-bit range is far from fresh either way.
  std::int64_t age = 0;
  if (__builtin_sub_overflow(now, cached.updated_at, &age)) return false;
  return age >= 0 && age <= kItemBuildMaxAgeMs;
}

ItemBuildDto served_stale(ItemBuildDto cached) {
  cached.stale = true;
  cached.quality = "cached";
  return cached;
}

// The outcome of one refresh, as every call that waited for it sees it.
struct Refresh {
  enum Kind { Fetched, FetchFailed, WriteFailed } kind = FetchFailed;
  ItemBuildDto build;  // Fetched
  std::string error;   // FetchFailed, WriteFailed
};

// The refreshes running now, by cache file; an entry lives while its refresh
// runs. The lock is held only to look up, add or remove entries.
struct RunningRefreshes {
  std::mutex mutex;
  std::map<std::filesystem::path, std::shared_future<Refresh>> by_path;
};
RunningRefreshes& running() {
  static RunningRefreshes r;
  return r;
}

Refresh refresh(const host::App& app, const std::string& key, const std::filesystem::path& path) {
  auto build = fetch_item_build(app, key);
  if (!build) return Refresh{Refresh::FetchFailed, {}, build.error()};
  if (auto w = write_item_build_cache(path, *build); !w)
    return Refresh{Refresh::WriteFailed, {}, w.error()};
  return Refresh{Refresh::Fetched, std::move(*build), {}};
}

Result<ItemBuildDto> result_of(const Refresh& outcome, const std::optional<ItemBuildDto>& cached,
                               std::string_view lane) {
  switch (outcome.kind) {
    case Refresh::Fetched:
      return outcome.build;
    case Refresh::WriteFailed:
      return std::unexpected(outcome.error);
    case Refresh::FetchFailed:
      break;
  }
  if (cached) return served_stale(*cached);
  return std::unexpected(outcome.error + "; " + fallback_item_build(lane).quality);
}

// Runs the refresh of `path` as its only runner: the entry is removed and the
// outcome handed to the waiters on every path out, exceptions included.
Refresh run_refresh(const host::App& app, const std::string& key, const std::filesystem::path& path,
                    std::promise<Refresh>& promise) {
  struct Done {
    const std::filesystem::path& path;
    std::promise<Refresh>& promise;
    Refresh outcome{Refresh::FetchFailed, {}, "装备推荐请求失败：refresh ended"};
    ~Done() {
      {
        std::lock_guard lock(running().mutex);
        running().by_path.erase(path);
      }
      promise.set_value(outcome);
    }
  } done{path, promise};
  done.outcome = refresh(app, key, path);
  return done.outcome;
}

}  // namespace

ItemBuildDto fallback_item_build(std::string_view lane, const util::Clock& clock) {
  const std::string_view canonical = normalize_position(lane);
  for (const auto& b : built_in_builds()) {
    if (b.lane != canonical) continue;
    return ItemBuildDto{b.starter, b.boots, b.core, b.situational, now_ms(clock), true, "fallback"};
  }
  return {};  // unreachable: every canonical lane has a row
}

Result<std::filesystem::path> item_build_cache_path(const host::App& app, std::string_view key) {
  return app.data_dir() / kItemBuildCacheDir / (std::string(key) + ".json");
}

Result<ItemBuildDto> read_item_build_cache(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot open " + path.string());
  std::string text(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) return std::unexpected("cannot read " + path.string());
  return ItemBuildDto::deserialize(text);
}

Result<void> write_item_build_cache(const std::filesystem::path& path, const ItemBuildDto& build) {
  return util::write_atomic(path, build.serialize());
}

Result<ItemBuildDto> load_item_build(const host::App& app, std::string_view champion_key,
                                     std::string_view lane) {
  VORN_TRY(key, normalize_champion_key(champion_key));
  VORN_TRY(path, item_build_cache_path(app, key));
  std::optional<ItemBuildDto> cached;
  if (auto c = read_item_build_cache(path)) cached = std::move(*c);
  if (cached && is_fresh(*cached, now_ms(app.clock()))) return *cached;

  // The page asks again every few seconds while it follows champion select,
  // and a stalled site takes up to 15 s to give up: one refresh per file runs.
  std::promise<Refresh> mine;
  std::shared_future<Refresh> outcome;
  bool own = false;
  {
    auto& r = running();
    std::lock_guard lock(r.mutex);
    if (auto it = r.by_path.find(path); it != r.by_path.end()) {
      outcome = it->second;
    } else {
      outcome = mine.get_future().share();
      r.by_path.emplace(path, outcome);
      own = true;
    }
  }
  if (!own) {
    if (cached) return served_stale(std::move(*cached));
    return result_of(outcome.get(), std::nullopt, lane);
  }
  return result_of(run_refresh(app, key, path, mine), cached, lane);
}

}  // namespace vorn::lcu::loadouts
