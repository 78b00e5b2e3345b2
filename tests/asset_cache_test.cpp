#include "asset_cache.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <thread>

#include "app/command_table.h"

#include "support/env_guard.h"
#include "support/fake_web.h"
#include "support/files.h"
#include "support/test_app.h"
#include "support/umask.h"

namespace vorn::asset_cache {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "image-bytes";

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

void set_age(const fs::path& p, std::chrono::seconds age) {
  fs::last_write_time(p, fs::file_time_type::clock::now() - age);
}

Settings production() {
  return Settings{};
}

// A mirror on 127.0.0.1 ("main host"); "localhost" is the second allowed host
// and reaches the same server. 127.0.0.2 is loopback too, but not allowed.
class Mirror {
 public:
  Mirror() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~Mirror() {
    server_.stop();
    thread_.join();
  }
  httplib::Server& server() { return server_; }
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port_) + path;
  }
  Settings settings() const { return Settings{"127.0.0.1", "localhost", true}; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST(AssetCacheArgs, RefusedBeforeTheCacheIsLookedAt) {
  testing::TestApp t;
  auto cache = *AssetCache::create(production());
  // A fresh cached file for champion 103 changes none of these answers.
  write_file(t.app.cache_dir() / "quor-images" / "champion" / "103.png", kPng);
  const std::string good = "https://raw.communitydragon.org/latest/x.png";
  struct Case {
    const char* name;
    const char* kind;
    std::int64_t id;
    std::string url;
    const char* want;
  } cases[] = {
      {"kind in capitals", "Champion", 103, good, "asset kind invalid"},
      {"unknown kind", "skin", 103, good, "asset kind invalid"},
      {"id zero", "champion", 0, good, "asset id invalid"},
      {"id negative", "champion", -5, good, "asset id invalid"},
      {"plain http", "champion", 103, "http://raw.communitydragon.org/x.png",
       "asset url must use https"},
      {"other host", "champion", 103, "https://example.com/x.png", "asset host not allowed"},
      {"look-alike host", "champion", 103, "https://raw.communitydragon.org.evil.net/x.png",
       "asset host not allowed"},
      {"not a URL", "champion", 103, "not a url", "asset url invalid"},
      {"empty", "champion", 103, "", "asset url invalid"},
  };
  for (const auto& c : cases) {
    auto r = cache->cache_image(t.app, c.kind, c.id, c.url);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.want) << c.name;
  }
}

TEST(AssetCacheUrl, AllowedHosts) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://raw.communitydragon.org/a.png", true},
      {"https://cdn.communitydragon.org/a.png", true},
      {"https://RAW.CommunityDragon.org/a.png", true},
      {"https://raw.communitydragon.org:8443/a.png?x=1", true},
      {"https://user@cdn.communitydragon.org/a.png", true},
      {"HTTPS://raw.communitydragon.org/a.png", true},
      {"https://communitydragon.org/a.png", false},
      {"https:///a.png", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_remote_url(c.url, production()).has_value(), c.ok) << c.url;
}

TEST(AssetCachePaths, OneFilePerKindAndId) {
  testing::TestApp t;
  EXPECT_EQ(*image_path(t.app, "champion", 103),
            t.app.cache_dir() / "quor-images" / "champion" / "103.png");
}

TEST(AssetCacheFreshness, ByAgeAndSize) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    std::chrono::seconds age;
    bool want;
  } cases[] = {
      {"29 days", kPng, 29 * 24h, true},
      {"31 days", kPng, 31 * 24h, false},
      {"just under 30 days", kPng, 30 * 24h - 60s, true},
      {"zero length", "", 1h, false},
      {"in the future", kPng, -1h, false},
  };
  for (const auto& c : cases) {
    fs::path p = dir.path() / (std::string(c.name) + ".png");
    write_file(p, c.bytes);
    set_age(p, c.age);
    EXPECT_EQ(is_fresh(p), c.want) << c.name;
  }
  EXPECT_FALSE(is_fresh(dir.path() / "missing.png"));
  EXPECT_FALSE(is_fresh(dir.path()));  // a folder
}

struct DownloadCase {
  const char* name;
  std::function<void(httplib::Server&)> serve;  // answers GET /img
  std::optional<std::string> want_error;        // nullopt: the path, with `want_body`
  std::string want_body = kPng;
};

TEST(AssetCacheDownload, Answers) {
  const std::string big(kMaxImageBytes + 1, 'x');
  std::string exactly_max = kPng + std::string(kMaxImageBytes - kPng.size(), 'x');
  DownloadCase cases[] = {
      {"png",
       [](auto& s) { s.Get("/img", [](auto&, auto& res) { res.set_content(kPng, "image/png"); }); },
       std::nullopt},
      {"5 MiB exactly",
       [&](auto& s) {
         s.Get("/img", [&](auto&, auto& res) { res.set_content(exactly_max, "image/png"); });
       },
       std::nullopt, exactly_max},
      {"announced length too large",
       [](auto& s) {
         s.Get("/img", [](auto&, auto& res) {
           res.set_content_provider(kMaxImageBytes + 1, "image/png",
                                    [](size_t, size_t, httplib::DataSink&) { return false; });
         });
       },
       "asset image is too large"},
      {"unannounced body too large",
       [&](auto& s) {
         s.Get("/img", [&](auto&, auto& res) {
           res.set_chunked_content_provider(
               "image/png", [&](size_t offset, httplib::DataSink& sink) {
                 if (offset >= big.size()) {
                   sink.done();
                   return true;
                 }
                 size_t n = std::min<size_t>(65536, big.size() - offset);
                 return sink.write(big.data() + offset, n);
               });
         });
       },
       "asset image size invalid"},
      {"empty body",
       [](auto& s) { s.Get("/img", [](auto&, auto& res) { res.set_content("", "image/png"); }); },
       "asset image size invalid"},
      {"jpeg",
       [](auto& s) {
         s.Get("/img",
               [](auto&, auto& res) { res.set_content("\xFF\xD8\xFF\xE0jpegdata", "image/jpeg"); });
       },
       "asset image format invalid"},
      {"seven signature bytes",
       [](auto& s) {
         s.Get("/img", [](auto&, auto& res) { res.set_content(kPng.substr(0, 7), "image/png"); });
       },
       "asset image format invalid"},
      {"not found", [](auto& s) { s.Get("/img", [](auto&, auto& res) { res.status = 404; }); },
       "HTTP status client error (404) for url (URL/img)"},
      {"server error", [](auto& s) { s.Get("/img", [](auto&, auto& res) { res.status = 503; }); },
       "HTTP status server error (503) for url (URL/img)"},
  };
  for (auto& c : cases) {
    testing::TestApp t;
    Mirror mirror;
    c.serve(mirror.server());
    auto cache = *AssetCache::create(mirror.settings());
    auto r = cache->cache_image(t.app, "item", 1001, mirror.url("/img"));
    fs::path file = t.app.cache_dir() / "quor-images" / "item" / "1001.png";
    if (c.want_error) {
      std::string want = *c.want_error;
      if (auto at = want.find("URL"); at != std::string::npos) want.replace(at, 3, mirror.url(""));
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error(), want) << c.name;
      EXPECT_FALSE(fs::exists(file)) << c.name;
    } else {
      ASSERT_TRUE(r) << c.name << ": " << r.error();
      EXPECT_EQ(*r, file.string()) << c.name;
      EXPECT_EQ(read_all(file), c.want_body) << c.name;
    }
  }
}

// The first image makes the cache folder, for the user alone under the usual
// umask 022; the folders inside it need no mode of their own.
TEST(AssetCacheDownload, MakesAFreshCacheFolderForTheUserAlone) {
  testing::TestApp t;
  Mirror mirror;
  mirror.server().Get("/img", [](auto&, auto& res) { res.set_content(kPng, "image/png"); });
  auto cache = *AssetCache::create(mirror.settings());
  testing::Umask mask(022);
  ASSERT_FALSE(fs::exists(t.app.cache_dir()));
  auto r = cache->cache_image(t.app, "item", 1001, mirror.url("/img"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(testing::file_mode(t.app.cache_dir()), 0700u);
}

TEST(AssetCacheDownload, RedirectsAreCheckedAtEveryHop) {
  testing::TestApp t;
  Mirror mirror;
  std::atomic<int> outside_hits = 0;
  auto& s = mirror.server();
  s.Get("/img", [&](auto&, auto& res) { res.set_content(kPng, "image/png"); });
  s.Get("/to-cdn", [&](auto&, auto& res) { res.set_redirect(mirror.url("/img", "localhost")); });
  s.Get("/relative", [&](auto&, auto& res) { res.set_redirect("/img"); });
  s.Get("/to-outside",
        [&](auto&, auto& res) { res.set_redirect(mirror.url("/outside", "127.0.0.2")); });
  s.Get("/outside", [&](auto&, auto& res) {
    ++outside_hits;
    res.set_content(kPng, "image/png");
  });
  s.Get("/via-cdn-to-outside",
        [&](auto&, auto& res) { res.set_redirect(mirror.url("/to-outside", "localhost")); });
  s.Get("/to-ftp", [&](auto&, auto& res) { res.set_redirect("ftp://127.0.0.1/img"); });
  s.Get("/loop", [&](auto&, auto& res) { res.set_redirect("/loop"); });
  auto cache = *AssetCache::create(mirror.settings());
  struct Case {
    const char* path;
    std::optional<std::string> error_start;
  } cases[] = {
      {"/to-cdn", std::nullopt},
      {"/relative", std::nullopt},
      {"/to-outside", "asset host not allowed"},
      {"/via-cdn-to-outside", "asset host not allowed"},
      {"/to-ftp", "asset url must use https"},
      {"/loop", "error following redirect"},
  };
  std::int64_t id = 1;
  for (const auto& c : cases) {
    auto r = cache->cache_image(t.app, "perk", id++, mirror.url(c.path));
    if (c.error_start) {
      ASSERT_FALSE(r) << c.path;
      EXPECT_TRUE(r.error().starts_with(*c.error_start)) << c.path << ": " << r.error();
    } else {
      ASSERT_TRUE(r) << c.path << ": " << r.error();
      EXPECT_EQ(read_all(*r), kPng);
    }
  }
  EXPECT_EQ(outside_hits, 0);
}

TEST(AssetCacheDownload, FreshFilesNeedNoRequestAndStaleOnesAreReplaced) {
  testing::TestApp t;
  Mirror mirror;
  std::atomic<int> hits = 0;
  mirror.server().Get("/img", [&](auto&, auto& res) {
    ++hits;
    res.set_content(kPng, "image/png");
  });
  auto cache = *AssetCache::create(mirror.settings());
  fs::path file = t.app.cache_dir() / "quor-images" / "spell" / "4.png";
  write_file(file, "old");
  set_age(file, 29 * 24h);
  EXPECT_EQ(*cache->cache_image(t.app, "spell", 4, mirror.url("/img")), file.string());
  EXPECT_EQ(hits, 0);
  EXPECT_EQ(read_all(file), "old");
  set_age(file, 31 * 24h);
  EXPECT_EQ(*cache->cache_image(t.app, "spell", 4, mirror.url("/img")), file.string());
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(read_all(file), kPng);
}

TEST(AssetCacheDownload, FailedDownloadFallsBackToTheOldFile) {
  testing::TestApp t;
  Mirror mirror;
  mirror.server().Get("/img", [](auto&, auto& res) { res.status = 404; });
  auto cache = *AssetCache::create(mirror.settings());
  fs::path file = t.app.cache_dir() / "quor-images" / "champion" / "7.png";
  write_file(file, kPng);
  set_age(file, 40 * 24h);
  auto r = cache->cache_image(t.app, "champion", 7, mirror.url("/img"));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, file.string());
  EXPECT_EQ(read_all(file), kPng);  // untouched
}

// The fake mirror holds each answer until the test opens the gate.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  int in_flight = 0, most = 0, hits = 0;
  void enter() {
    std::unique_lock l(m);
    ++hits;
    most = std::max(most, ++in_flight);
    cv.notify_all();
    cv.wait(l, [&] { return open; });
    --in_flight;
  }
  void wait_in_flight(int n) {
    std::unique_lock l(m);
    cv.wait(l, [&] { return in_flight >= n; });
  }
  void release() {
    std::lock_guard l(m);
    open = true;
    cv.notify_all();
  }
};

TEST(AssetCacheConcurrency, OneDownloadPerImage) {
  testing::TestApp t;
  Mirror mirror;
  Gate gate;
  mirror.server().Get("/img", [&](auto&, auto& res) {
    gate.enter();
    res.set_content(kPng, "image/png");
  });
  auto cache = *AssetCache::create(mirror.settings());
  auto first = std::async(std::launch::async,
                          [&] { return cache->cache_image(t.app, "item", 9, mirror.url("/img")); });
  gate.wait_in_flight(1);
  auto second = std::async(
      std::launch::async, [&] { return cache->cache_image(t.app, "item", 9, mirror.url("/img")); });
  std::this_thread::sleep_for(50ms);  // lets the second request reach the image's lock
  gate.release();
  EXPECT_EQ(*first.get(), *second.get());
  EXPECT_EQ(gate.hits, 1);
}

TEST(AssetCacheConcurrency, AtMostEightDownloadsAtOnce) {
  testing::TestApp t;
  Mirror mirror;
  mirror.server().new_task_queue = [] { return new httplib::ThreadPool(12); };
  Gate gate;
  mirror.server().Get(R"(/img/(\d+))", [&](auto&, auto& res) {
    gate.enter();
    res.set_content(kPng, "image/png");
  });
  auto cache = *AssetCache::create(mirror.settings());
  std::vector<std::future<std::expected<std::string, std::string>>> runs;
  for (int i = 1; i <= 10; ++i)
    runs.push_back(std::async(std::launch::async, [&, i] {
      return cache->cache_image(t.app, "champion", i, mirror.url("/img/" + std::to_string(i)));
    }));
  gate.wait_in_flight(8);
  std::this_thread::sleep_for(50ms);  // a ninth download would start now
  {
    std::lock_guard l(gate.m);
    EXPECT_EQ(gate.in_flight, 8);
  }
  gate.release();
  for (auto& r : runs) EXPECT_TRUE(r.get());
  EXPECT_EQ(gate.most, 8);
  EXPECT_EQ(gate.hits, 10);
}

TEST(AssetCacheSettings, PlainHttpOnlyUnderTheWebTestSwitch) {
  {
    testing::EnvGuard on("VORN_WEB_ALLOW_HTTP", "1");
    EXPECT_TRUE(Settings::from_env().allow_http);
  }
  testing::EnvGuard off("VORN_WEB_ALLOW_HTTP", nullptr);
  testing::EnvGuard old_name("VORN_ASSET_ALLOW_HTTP", "1");
  EXPECT_FALSE(Settings::from_env().allow_http);
}

TEST(AssetCacheDownload, StopEndsARunningDownload) {
  testing::TestApp t;
  testing::FakeWeb web;
  web.set_route("GET /img", {{"delay_ms", 20000}, {"body", "never sent"}});
  std::stop_source stop;
  auto cache = *AssetCache::create(Settings{"127.0.0.1", "localhost", true}, stop.get_token());
  // The stop comes once the fake has read the request, so it ends a download.
  std::jthread stopper([&](std::stop_token ended) {
    while (!ended.stop_requested() && web.requests().empty()) std::this_thread::sleep_for(5ms);
    stop.request_stop();
  });
  auto r = cache->cache_image(t.app, "item", 3, web.url("/img"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "error sending request for url (" + web.url("/img") + "): request cancelled");
}

TEST(AssetCacheCommand, ReadsArgumentsAndState) {
  testing::TestApp t;
  auto table = app::build_command_table();
  auto call = [&](nlohmann::json args) {
    std::promise<host::Reply> p;
    auto f = p.get_future();
    EXPECT_TRUE(host::invoke_handler(
        t.app, table, host::Call{"cache_asset_image", args, "main", [&](host::Reply r) {
                                   p.set_value(std::move(r));
                                 }}));
    return f.get();
  };
  auto r = call({{"kind", "champion"}, {"assetId", 1}, {"remoteUrl", "https://x.org/a.png"}});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("state not managed"), std::string::npos) << r.error();
  t.states.manage(*AssetCache::create(production()));
  r = call({{"kind", "champion"}, {"assetId", 1}, {"remoteUrl", "https://x.org/a.png"}});
  EXPECT_EQ(r.error(), "asset host not allowed");
  write_file(t.app.cache_dir() / "quor-images" / "perk" / "8000.png", kPng);
  r = call({{"kind", "perk"},
            {"assetId", 8000},
            {"remoteUrl", "https://cdn.communitydragon.org/p.png"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(
      *r,
      nlohmann::json((t.app.cache_dir() / "quor-images" / "perk" / "8000.png").string()).dump());
}

}  // namespace
}  // namespace vorn::asset_cache
