/*
 * Table-driven checks of two functions that read a web address from an environment variable: one
 * gives back a normalised scheme, host and port, the other a whole address exactly as written. A
 * row describes the environment and the expected outcome. The loop sets the variable and the
 * plain-http switch, calls the function and compares the complete std::expected, so the wording of
 * an error is checked as strictly as a value. Adding a case means adding a row, and rewording an
 * error means changing the rows that quote it.
 */
#include "web/settings.h"

#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>

#include "support/env_guard.h"

namespace vorn::web {
namespace {

using testing::EnvGuard;

TEST(WebSettings, BaseUrlSetting) {
  constexpr const char* kName = "VORN_TEST_BASE_URL";
  struct Case {
    const char* name;
    const char* value;  // nullptr: unset
    // Used when the variable is unset, and then held to the same rules as a value: an http
    // fallback with the switch off is an error, not a silent default.
    std::optional<std::string> fallback;
    // Puts "1" into the switch variable for this row. It admits http alone: ftp stays refused with
    // the switch on, under the same text.
    bool http;
    std::expected<std::string, std::string> want;
  };
  const auto bad = [](const char* text) { return std::unexpected(std::string(text)); };
  const Case cases[] = {
      {"unset, no default", nullptr, std::nullopt, false, bad("VORN_TEST_BASE_URL not set")},
      {"empty, no default", "", std::nullopt, false, bad("VORN_TEST_BASE_URL not set")},
      {"unset, default", nullptr, "https://raw.example.org", false, "https://raw.example.org"},
      {"invalid default", nullptr, "http://raw.example.org", false,
       bad("VORN_TEST_BASE_URL must use https")},
      {"value wins", "https://mirror.test", "https://raw.example.org", false,
       "https://mirror.test"},
      {"trailing slash", "https://example.org/", std::nullopt, false, "https://example.org"},
      {"port, case", "HTTPS://Example.ORG:8443", std::nullopt, false, "https://example.org:8443"},
      {"ipv6", "https://[::1]:8443", std::nullopt, false, "https://[::1]:8443"},
      {"http refused", "http://127.0.0.1:8080", std::nullopt, false,
       bad("VORN_TEST_BASE_URL must use https")},
      {"http under the switch", "http://127.0.0.1:8080/", std::nullopt, true,
       "http://127.0.0.1:8080"},
      {"other scheme", "ftp://example.org", std::nullopt, true,
       bad("VORN_TEST_BASE_URL must use https")},
      {"path", "https://example.org/api", std::nullopt, false,
       bad("VORN_TEST_BASE_URL must hold only a scheme, a host and a port")},
      {"two slashes", "https://example.org//", std::nullopt, false,
       bad("VORN_TEST_BASE_URL must hold only a scheme, a host and a port")},
      {"query", "https://example.org?x=1", std::nullopt, false,
       bad("VORN_TEST_BASE_URL must hold only a scheme, a host and a port")},
      {"fragment", "https://example.org#top", std::nullopt, false,
       bad("VORN_TEST_BASE_URL must hold only a scheme, a host and a port")},
      {"user info", "https://user:pw@example.org", std::nullopt, false,
       bad("VORN_TEST_BASE_URL must hold only a scheme, a host and a port")},
      {"no scheme", "example.org", std::nullopt, false,
       bad("VORN_TEST_BASE_URL is not a valid address")},
      {"no host", "https://", std::nullopt, false,
       bad("VORN_TEST_BASE_URL is not a valid address")},
      {"port only", "https://:443", std::nullopt, false,
       bad("VORN_TEST_BASE_URL is not a valid address")},
      {"port 0", "https://example.org:0", std::nullopt, false,
       bad("VORN_TEST_BASE_URL is not a valid address")},
      {"port too big", "https://example.org:65536", std::nullopt, false,
       bad("VORN_TEST_BASE_URL is not a valid address")},
      {"space", "https://exa mple.org", std::nullopt, false,
       bad("VORN_TEST_BASE_URL is not a valid address")},
  };
  for (const auto& c : cases) {
    // Both guards need names. An unnamed temporary would be destroyed at the end of its own
    // statement, before the call that reads the environment.
    EnvGuard value(kName, c.value);
    EnvGuard http("VORN_WEB_ALLOW_HTTP", c.http ? "1" : nullptr);
    // An expectation rather than an assertion, so one failing row does not hide those after it;
    // the row's name says which one failed.
    EXPECT_EQ(base_url_setting(kName, c.fallback), c.want) << c.name;
  }
}

// Unlike the base address, nothing is rewritten here: capitals in the host, a closing slash and an
// escape such as %20 all come back unchanged. There is no fallback, so an unset or empty variable
// is always an error.
TEST(WebSettings, PageUrlSettingIsAWholeAddressGivenAsWritten) {
  constexpr const char* kName = "VORN_TEST_PAGE_URL";
  struct Case {
    const char* name;
    const char* value;  // nullptr: unset
    bool http;
    std::expected<std::string, std::string> want;
  };
  const auto bad = [](const char* text) { return std::unexpected(std::string(text)); };
  const auto same = [](const char* text) { return std::string(text); };
  // Shared by the rows with a query, a fragment or user info. A bare question mark with nothing
  // after it counts as a query too.
  const char* no_parts = "VORN_TEST_PAGE_URL must hold no query, fragment or user info";
  const Case cases[] = {
      {"unset", nullptr, false, bad("VORN_TEST_PAGE_URL not set")},
      {"empty", "", false, bad("VORN_TEST_PAGE_URL not set")},
      {"a path", "https://content.example/api/index.php", false,
       same("https://content.example/api/index.php")},
      {"as written", "https://Content.Example:8443/Api/index.php", false,
       same("https://Content.Example:8443/Api/index.php")},
      {"no path", "https://content.example", false, same("https://content.example")},
      {"trailing slash kept", "https://content.example/api/", false,
       same("https://content.example/api/")},
      {"escaped path", "https://content.example/a%20b/index.php", false,
       same("https://content.example/a%20b/index.php")},
      {"http under the switch", "http://127.0.0.1:8080/index.php", true,
       same("http://127.0.0.1:8080/index.php")},
      {"http refused", "http://127.0.0.1:8080/index.php", false,
       bad("VORN_TEST_PAGE_URL must use https")},
      {"other scheme", "ftp://content.example/index.php", true,
       bad("VORN_TEST_PAGE_URL must use https")},
      {"query", "https://content.example/index.php?appid=1", false, bad(no_parts)},
      {"empty query", "https://content.example/index.php?", false, bad(no_parts)},
      {"fragment", "https://content.example/index.php#top", false, bad(no_parts)},
      {"user info", "https://user:pw@content.example/index.php", false, bad(no_parts)},
      {"space in the path", "https://content.example/in dex.php", false,
       bad("VORN_TEST_PAGE_URL is not a valid address")},
      {"no host", "https:///index.php", false, bad("VORN_TEST_PAGE_URL is not a valid address")},
      {"no scheme", "content.example/index.php", false,
       bad("VORN_TEST_PAGE_URL is not a valid address")},
      {"port 0", "https://content.example:0/index.php", false,
       bad("VORN_TEST_PAGE_URL is not a valid address")},
  };
  for (const auto& c : cases) {
    EnvGuard value(kName, c.value);
    EnvGuard http("VORN_WEB_ALLOW_HTTP", c.http ? "1" : nullptr);
    EXPECT_EQ(page_url_setting(kName), c.want) << c.name;
  }
}

}  // namespace
}  // namespace vorn::web
