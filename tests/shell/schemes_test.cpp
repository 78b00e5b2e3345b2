// The page and asset schemes inside a real WebKit web context. A probe page
// loaded with our own origin (and no policy of its own) fetches from both
// schemes, so statuses, headers and bodies can be read back exactly.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "app/asset_scope.h"
#include "app/web_config.h"
#include "shell/bundle.h"
#include "shell/schemes.h"

namespace vorn::shell {
namespace {

namespace fs = std::filesystem;

class Probe {
 public:
  // The probe page has the origin of `base` and no policy of its own.
  Probe(const SchemeConfig& config, const char* base) : config_(config) {
    context_ = webkit_web_context_new();
    register_schemes(context_, &config_);
    view_ = WEBKIT_WEB_VIEW(
        g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr)));
    g_signal_connect(view_, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer self) {
                       if (e == WEBKIT_LOAD_FINISHED) static_cast<Probe*>(self)->loaded_ = true;
                     }),
                     this);
    webkit_web_view_load_html(view_, "<!doctype html><title>probe</title>", base);
    spin([&] { return loaded_; });
  }
  ~Probe() {
    g_object_unref(view_);
    g_object_unref(context_);
  }

  // fetch(url, {headers}) → {status, headers{...}, body (bytes as a list)}
  nlohmann::json fetch(const std::string& url,
                       const nlohmann::json& headers = nlohmann::json::object()) {
    const char* body =
        "const r = await fetch(url, {headers: JSON.parse(headers)});"
        "const h = {}; r.headers.forEach((v, k) => h[k] = v);"
        "const b = Array.from(new Uint8Array(await r.arrayBuffer()));"
        "return JSON.stringify({status: r.status, headers: h, body: b});";
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "url", g_variant_new_string(url.c_str()));
    g_variant_builder_add(&args, "{sv}", "headers", g_variant_new_string(headers.dump().c_str()));
    struct State {
      bool done = false;
      std::string text;
    } state;
    webkit_web_view_call_async_javascript_function(
        view_, body, -1, g_variant_builder_end(&args), nullptr, nullptr, nullptr,
        +[](GObject* src, GAsyncResult* res, gpointer p) {
          auto* s = static_cast<State*>(p);
          GError* error = nullptr;
          JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src),
                                                                              res, &error);
          if (v) {
            char* t = jsc_value_to_string(v);
            s->text = t;
            g_free(t);
            g_object_unref(v);
          } else {
            s->text = nlohmann::json{{"error", error->message}}.dump();
            g_error_free(error);
          }
          s->done = true;
        },
        &state);
    spin([&] { return state.done; });
    return nlohmann::json::parse(state.text);
  }

 private:
  template <class F>
  static void spin(F done) {
    while (!done()) g_main_context_iteration(nullptr, TRUE);
  }

  const SchemeConfig& config_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool loaded_ = false;
};

std::string body_text(const nlohmann::json& r) {
  std::string out;
  for (const auto& b : r.value("body", nlohmann::json::array()))
    out += static_cast<char>(b.get<int>());
  return out;
}

std::string encode(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

struct Folder {
  fs::path path = fs::temp_directory_path() / ("vorn-schemes-" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
};

TEST(PageScheme, ServesTheBundleWithItsPolicy) {
  SchemeConfig config{"default-src 'self'; script-src 'self' 'sha256-test'", "/nonexistent"};
  Probe probe(config, "vorn://localhost/__probe__");
  auto index = bundle::find("/index.html");
  ASSERT_NE(index, nullptr);
  std::string shell = *bundle::decode(*index);
  struct Case {
    const char* path;
    bool is_shell;
  } cases[] = {{"/", true},        {"/index.html", true},
               {"/career", true},  {"/no/such/file.js", true},
               {"/career/", true}, {"/%63areer", true}};
  for (const auto& c : cases) {
    auto r = probe.fetch(std::string("vorn://localhost") + c.path);
    ASSERT_EQ(r.value("status", 0), 200) << c.path << " " << r.dump();
    EXPECT_EQ(r["headers"].value("content-type", ""), "text/html") << c.path;
    EXPECT_EQ(r["headers"].value("content-security-policy", ""), config.page_policy) << c.path;
    EXPECT_EQ(body_text(r) == shell, c.is_shell) << c.path;
  }
  // Every other file of the bundle: its own bytes and type, and no policy.
  for (std::size_t i = 0; i < bundle::kEntryCount; ++i) {
    const auto& e = bundle::kEntries[i];
    if (e.key.ends_with(".html")) continue;
    auto r = probe.fetch("vorn://localhost" + std::string(e.key));
    ASSERT_EQ(r.value("status", 0), 200) << e.key;
    EXPECT_EQ(r["headers"].value("content-type", ""), app::content_type_for(e.key)) << e.key;
    EXPECT_FALSE(r["headers"].contains("content-security-policy")) << e.key;
    EXPECT_EQ(body_text(r), *bundle::decode(e)) << e.key;
  }
}

TEST(PageScheme, BundleHasTheScriptHashes) {
  ASSERT_GE(bundle::kScriptHashCount, 1u);
  for (auto h : bundle::script_hashes()) {
    EXPECT_TRUE(h.starts_with("'sha256-") && h.ends_with("'")) << h;
    EXPECT_EQ(h.size(), 53u) << h;
  }
}

TEST(AssetScheme, ServesCachedFilesAndRefusesTheRest) {
  Folder dir;
  fs::path cache = dir.path / "cache", data = dir.path / "data";
  fs::path images = app::asset_scope_root(cache) / "champion";
  fs::create_directories(images);
  fs::create_directories(data);
  std::string png = "\x89PNG\r\n\x1a\n0123456789";
  std::ofstream(images / "103.png", std::ios::binary) << png;
  std::ofstream(data / "config.json") << "{}";
  SchemeConfig config{"", app::asset_scope_root(cache)};
  // Same origin as the answers, so that every header can be read.
  Probe probe(config, "asset://localhost/__probe__");
  auto url = [](const fs::path& p) { return "asset://localhost/" + encode(p.string()); };

  auto r = probe.fetch(url(images / "103.png"));
  EXPECT_EQ(r.value("status", 0), 200) << r.dump();
  EXPECT_EQ(r["headers"].value("content-type", ""), "image/png");
  EXPECT_EQ(r["headers"].value("accept-ranges", ""), "bytes");
  EXPECT_EQ(body_text(r), png);

  struct RangeCase {
    const char* range;
    int status;
    std::string body;
    const char* content_range;
  } ranges[] = {
      {"bytes=0-7", 206, png.substr(0, 8), "bytes 0-7/18"},
      {"bytes=10-", 206, png.substr(10), "bytes 10-17/18"},
      {"bytes=-4", 206, png.substr(14), "bytes 14-17/18"},
      {"bytes=18-", 416, "", "bytes */18"},
  };
  for (const auto& c : ranges) {
    auto rr = probe.fetch(url(images / "103.png"), {{"Range", c.range}});
    EXPECT_EQ(rr.value("status", 0), c.status) << c.range << " " << rr.dump();
    EXPECT_EQ(body_text(rr), c.body) << c.range;
    EXPECT_EQ(rr["headers"].value("content-range", ""), c.content_range) << c.range;
  }

  const std::string refused(app::kAssetRefusedPrefix);
  struct RefusedCase {
    const char* name;
    std::string path;
  } refusals[] = {
      {"data folder", (data / "config.json").string()},
      {"dot-dot escape", (images / ".." / ".." / ".." / "data" / "config.json").string()},
      {"missing", (images / "1.png").string()},
  };
  for (const auto& c : refusals) {
    auto rr = probe.fetch("asset://localhost/" + encode(c.path));
    EXPECT_EQ(rr.value("status", 0), 403) << c.name;
    EXPECT_EQ(body_text(rr), refused + c.path) << c.name;
  }
}

}  // namespace
}  // namespace vorn::shell
