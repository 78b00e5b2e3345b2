/*
 * Checks the client for the statistics site from its address setting to the text a caller finally
 * sees. The first test covers the setting alone; the others use a fixture that turns plain http on
 * and runs a fake server. They script a route, build a client from caller() and a base address,
 * call get() with a path and compare the page or the error, then read the request log for what was
 * really sent.
 */
#include "web/stats_site.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/env_guard.h"
#include "support/fake_web.h"

namespace vorn::web {
namespace {

using namespace std::chrono_literals;
using testing::EnvGuard;
using testing::FakeWeb;

// Markers in place of a caller's words, so that each case shows which text it got.
constexpr StatsSiteTexts kTexts{.failures = {.client = "CLIENT {reason}",
                                             .request = "REQUEST {reason}",
                                             .status = "RESPONSE {status}",
                                             .body = "DECODE {reason}"},
                                .not_set = "NOT SET",
                                .invalid = ""};

// The language tag is one no real default would match, so finding it in Accept-Language proves it
// came from the caller. The time limit is a parameter because the stalled-body row needs a shorter
// one.
StatsSiteCaller caller(std::chrono::milliseconds timeout = 5000ms) {
  return {kTexts, "xx-YY", timeout};
}

TEST(StatsSiteSetting, ValueOrTheCallersReason) {
  struct Case {
    const char* name;
    const char* value;
    const char* allow_http;
    // Left empty, the setting's own error text comes through; otherwise this text replaces it. It
    // covers invalid values only: an unset variable gives "NOT SET" even when this is "INVALID".
    std::string_view invalid;  // the caller's reason for an invalid setting
    Result<std::string> want;
  };
  const Case cases[] = {
      {"unset", nullptr, nullptr, "", std::unexpected("NOT SET")},
      {"empty", "", nullptr, "", std::unexpected("NOT SET")},
      {"unset, a caller with an invalid text", nullptr, nullptr, "INVALID",
       std::unexpected("NOT SET")},
      {"https, normalised", "https://Stats.Example:8443/", nullptr, "",
       "https://stats.example:8443"},
      {"http under the test switch", "http://127.0.0.1:9", "1", "", "http://127.0.0.1:9"},
      {"http without it: the setting's text", "http://127.0.0.1:9", nullptr, "",
       std::unexpected("VORN_STATS_SITE_URL must use https")},
      {"a path: the setting's text", "https://h/path", nullptr, "",
       std::unexpected("VORN_STATS_SITE_URL must hold only a scheme, a host and a port")},
      {"invalid, a caller with its own text", "ftp://x", nullptr, "INVALID",
       std::unexpected("INVALID")},
  };
  for (const auto& c : cases) {
    EnvGuard setting(kStatsSiteUrlSetting, c.value);
    EnvGuard http("VORN_WEB_ALLOW_HTTP", c.allow_http);
    // A fresh copy for each row, so one row's invalid text cannot carry over to the next.
    StatsSiteTexts texts = kTexts;
    texts.invalid = c.invalid;
    // The reason comes back bare here. Only the client wraps it in the request text.
    EXPECT_EQ(stats_site_base(texts), c.want) << c.name;
  }
}

// Googletest builds a new fixture object for each test, so routes and logged requests do not carry
// over between them.
class StatsSitePages : public ::testing::Test {
 protected:
  // The fake server's own port under the name localhost, which the client treats as another host
  // than that of base_url().
  std::string other_host(std::string_view path) const {
    return "http://localhost:" + std::to_string(web.port()) + std::string(path);
  }

  EnvGuard http{"VORN_WEB_ALLOW_HTTP", "1"};
  FakeWeb web;
};

TEST_F(StatsSitePages, SendsThePathAndOnlyTheThreeHeaders) {
  web.set_route("GET /p", {{"body", "page"}});
  const StatsSiteClient site(caller(), web.base_url());
  // The query is part of the path here, and goes out unchanged.
  EXPECT_EQ(site.get("/p?type=ranked"), "page");
  const auto requests = web.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/p?type=ranked");
  // Besides the Host line libcurl writes, the three headers and nothing else.
  auto sent = requests[0].headers;
  std::erase_if(sent, [](const auto& header) { return header.first == "Host"; });
  // Comparing whole vectors fixes the order as well as the content, so an extra header or a
  // swapped pair fails.
  EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{
                      {"User-Agent", "VORN/0.1 League companion"},
                      {"Accept-Language", "xx-YY"},
                      {"Accept", "text/html,application/xhtml+xml"}}));
}

TEST_F(StatsSitePages, AnswersAndFailuresInTheCallersTexts) {
  // The literal is split because a hex escape takes in every hex digit that follows: written
  // together, the b would become part of the escape. The lone FF byte is not valid UTF-8 and comes
  // back as EF BF BD, the replacement character U+FFFD.
  web.add_fixture("bad.html",
                  "a\xFF"
                  "b");
  web.set_route("GET /bad-utf8", {{"body_file", "bad.html"}});
  web.set_route("GET /gone", {{"status", 404}, {"body", "no"}});
  // One byte past the cap, the smallest body that must be refused.
  web.set_route("GET /big", {{"oversize", kStatsPageMaxBytes + 1}});
  web.set_route("GET /stalled", {{"body", std::string(100, 'x')}, {"stall_after_bytes", 10}});
  web.set_route("GET /moved-here", {{"redirect", web.url("/target")}});
  web.set_route("GET /moved-away", {{"redirect", other_host("/target")}});
  web.set_route("GET /target", {{"body", "moved page"}});
  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> page;  // nullopt: a failure starting with want_error
    std::string want_error = "";
  };
  const Case cases[] = {
      {"invalid UTF-8 repaired", "/bad-utf8",
       "a\xEF\xBF\xBD"
       "b"},
      {"status 404", "/gone", std::nullopt, "RESPONSE HTTP status 404 Not Found"},
      {"past the 32 MiB cap", "/big", std::nullopt, "DECODE "},
      {"a body stalled past the caller's limit", "/stalled", std::nullopt, "DECODE "},
      {"redirect on the configured host", "/moved-here", "moved page"},
      {"redirect to another host", "/moved-away", std::nullopt, "REQUEST "},
  };
  // Short, so that the body stalling after 10 of its 100 bytes fails soon.
  const StatsSiteClient site(caller(1500ms), web.base_url());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied before each row, so the count after the loop speaks for the last row alone. The row
    // redirected to another host must therefore stay last: the one before it does fetch /target.
    web.clear_requests();
    auto got = site.get(c.path);
    if (c.page) {
      EXPECT_EQ(got, *c.page);
    } else {
      ASSERT_FALSE(got);
      EXPECT_TRUE(got.error().starts_with(c.want_error)) << got.error();
    }
  }
  // The refused redirect was not followed: the last case asked nothing more.
  EXPECT_EQ(web.count("GET", "/target"), 0u);
}

TEST_F(StatsSitePages, NoUsableAddressConnectsNowhere) {
  struct Case {
    const char* name;
    Result<std::string> base;
    std::string want;
  };
  const Case cases[] = {
      {"no base address", std::unexpected("why"), "REQUEST why"},
      {"no host to pin redirects to", "not an address", "REQUEST statistics site address invalid"},
  };
  for (const auto& c : cases) {
    const StatsSiteClient site(caller(), c.base);
    EXPECT_EQ(site.ready(), Result<void>(std::unexpected(c.want))) << c.name;
    EXPECT_EQ(site.get("/p"), Result<std::string>(std::unexpected(c.want))) << c.name;
  }
  EXPECT_TRUE(web.requests().empty());

  // The counterpart to the rows above: with a usable address ready() succeeds, and it needs no
  // request to say so.
  const StatsSiteClient configured(caller(), web.base_url());
  EXPECT_TRUE(configured.ready());
}

TEST_F(StatsSitePages, ReadsTheSettingWhenGivenNoAddress) {
  web.set_route("GET /p", {{"body", "page"}});
  {
    // The inner block ends this guard before the next one unsets the same variable.
    EnvGuard setting(kStatsSiteUrlSetting, web.base_url().c_str());
    EXPECT_EQ(StatsSiteClient(caller()).get("/p"), "page");
  }
  EnvGuard unset(kStatsSiteUrlSetting, nullptr);
  // The missing setting becomes the reason in the request text: "NOT SET" put into "REQUEST
  // {reason}".
  EXPECT_EQ(StatsSiteClient(caller()).get("/p"),
            Result<std::string>(std::unexpected("REQUEST NOT SET")));
  // The one request is from the first client; the second sent nothing.
  EXPECT_EQ(web.requests().size(), 1u);
}

}  // namespace
}  // namespace vorn::web
