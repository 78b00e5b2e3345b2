#include "app/web_config.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "support/build_paths.h"
#include "support/files.h"

namespace vorn::app {
namespace {

TEST(PagePolicy, ConfiguredPolicyHasFourDirectivesAndNoScriptSrc) {
  std::string_view base = base_content_security_policy();
  EXPECT_EQ(base,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' asset: https: data: http:; "
            "connect-src ipc: http://ipc.localhost https://raw.communitydragon.org "
            "http://game.gtimg.cn https://game.gtimg.cn");
  EXPECT_EQ(base.size(), 208u);
  EXPECT_EQ(base.find("script-src"), std::string_view::npos);
}

TEST(PagePolicy, ServedPolicyAddsScriptSrcWithTheHashes) {
  std::string_view hashes[] = {"'sha256-AAA='", "'sha256-BBB='"};
  EXPECT_EQ(page_content_security_policy(hashes),
            std::string(base_content_security_policy()) +
                "; script-src 'self' 'sha256-AAA=' 'sha256-BBB='");
  EXPECT_EQ(page_content_security_policy({}),
            std::string(base_content_security_policy()) + "; script-src 'self'");
}

TEST(ContentType, ByExtension) {
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-CRG7N2C8.js", "text/javascript"},
      {"/assets/index-BT1wQcgu.css", "text/css"},
      {"/brand/vorn-logo.png", "image/png"},
      {"/assets/data.json", "application/octet-stream"},
      {"/no-extension", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
      {"/upper.PNG", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.want) << c.path;
}

TEST(PercentDecode, LossyAndStrict) {
  struct Case {
    const char* name;
    const char* input;
    const char* lossy;
    std::optional<std::string> strict;
  } cases[] = {
      {"plain", "/a/b.png", "/a/b.png", "/a/b.png"},
      {"escapes", "%2Ftmp%2Fx%20y", "/tmp/x y", "/tmp/x y"},
      {"utf8", "%E6%B2%83", "沃", "沃"},
      {"invalid utf8 replaced", "a%FFb",
       "a\xEF\xBF\xBD"
       "b",
       "a\xFF"
       "b"},
      {"truncated escape", "a%2", "a%2", std::nullopt},
      {"bad hex", "%zz", "%zz", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_decode_lossy(c.input), c.lossy) << c.name;
    EXPECT_EQ(percent_decode_strict(c.input), c.strict) << c.name;
  }
}

TEST(PageLookup, FallsBackToTheShell) {
  const std::set<std::string, std::less<>> bundle = {"/index.html", "/assets/app.js", "/about.html",
                                                     "/docs/index.html", "/名字.png"};
  auto exists = [&](std::string_view k) { return bundle.contains(k); };
  struct Case {
    const char* name;
    const char* path;
    const char* want;
  } cases[] = {
      {"root", "/", "/index.html"},
      {"empty", "", "/index.html"},
      {"file", "/assets/app.js", "/assets/app.js"},
      {"html suffix", "/about", "/about.html"},
      {"folder index", "/docs", "/docs/index.html"},
      {"one trailing slash", "/docs/", "/docs/index.html"},
      {"route", "/career", "/index.html"},
      {"deep route", "/no/such/file.js", "/index.html"},
      {"escaped", "/%E5%90%8D%E5%AD%97.png", "/名字.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_page_key(c.path, exists), c.want) << c.name;
  EXPECT_EQ(resolve_page_key("/x", [](std::string_view) { return false; }), std::nullopt);
}

TEST(PageOrigin, OnlyOurOwnOrigin) {
  struct Case {
    const char* uri;
    bool want;
  } cases[] = {
      {"vorn://localhost/", true},
      {"vorn://localhost", true},
      {"vorn://localhost/career", true},
      {"vorn://localhost.evil/", false},
      {"vorn://localhostx/", false},
      {"https://localhost/", false},
      {"about:blank", false},
      {"asset://localhost/%2Ftmp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_own_page_uri(c.uri), c.want) << c.uri;
}

TEST(Windows, MainAndOverlayAttributes) {
  auto main = main_window_spec();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "沃恩助手");
  EXPECT_EQ(std::pair(main.width, main.height), std::pair(1280, 820));
  EXPECT_EQ(std::pair(main.min_width, main.min_height), std::pair(980, 680));
  EXPECT_TRUE(main.centred && main.visible && main.decorated && main.focusable);
  EXPECT_FALSE(main.transparent || main.always_on_top || main.skip_taskbar || main.click_through);

  auto overlay = overlay_window_spec();
  EXPECT_EQ(overlay.label, "mayhem-overlay");
  EXPECT_EQ(overlay.title, "沃恩助手 · 海克斯推荐");
  EXPECT_EQ(std::pair(overlay.width, overlay.height), std::pair(680, 390));
  EXPECT_FALSE(overlay.visible || overlay.decorated || overlay.focusable);
  EXPECT_TRUE(overlay.transparent && overlay.always_on_top && overlay.skip_taskbar &&
              overlay.click_through);
}

// The shell sends the overlay only the events its spec names: they must be exactly the ones
// its page subscribes to, or the panel would miss its data (or be woken for nothing).
TEST(Windows, OverlayGetsTheEventsItsPageListensTo) {
  EXPECT_TRUE(main_window_spec().events.empty());
  auto ui = testing::source_dir() / "ui" / "src";
  std::string names = testing::read_text(ui / "services" / "events.ts");
  std::string view = testing::read_text(ui / "pages" / "MayhemOverlayView.tsx");
  std::set<std::string> used;
  const std::regex use(R"(kEvents\.(\w+))");
  for (auto it = std::sregex_iterator(view.begin(), view.end(), use); it != std::sregex_iterator();
       ++it) {
    std::smatch name;
    const std::regex entry("\\b" + (*it)[1].str() + R"re(: "([^"]+)")re");
    ASSERT_TRUE(std::regex_search(names, name, entry)) << (*it)[1];
    used.insert(name[1]);
  }
  ASSERT_FALSE(used.empty());
  auto events = overlay_window_spec().events;
  EXPECT_EQ(std::set<std::string>(events.begin(), events.end()), used);
}

// The main window paints the page's base colour before the page's first frame: it must be the
// colour the page's style sheet sets, or a restyled page would open on a mismatched colour.
TEST(Windows, MainBackgroundIsThePagesBaseColour) {
  std::string css =
      testing::read_text(testing::source_dir() / "ui" / "src" / "styles" / "index.css");
  auto at = css.find("--bg: ");
  ASSERT_NE(at, std::string::npos);
  auto end = css.find(';', at);
  EXPECT_EQ(main_window_spec().background, css.substr(at + 6, end - at - 6));
  EXPECT_EQ(overlay_window_spec().background, "");
}

}  // namespace
}  // namespace vorn::app
