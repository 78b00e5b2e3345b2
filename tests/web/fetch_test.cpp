/*
 * Exercises the fetch call against a fake server in the same process, then the two readers of
 * address settings and the mapping of a request to client options. The network tests lay routes on
 * the fake, call fetch, and judge the result both by what comes back and, in some tests, by the
 * requests the fake recorded. Because the fake speaks plain http, the switch variable has to be
 * "1" before fetch is called. The settings tests need no server: they set variables and compare
 * the whole result, value or error text.
 */
#include "web/fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/env_guard.h"
#include "support/fake_web.h"

namespace vorn::web {
namespace {

using namespace std::chrono_literals;
using testing::EnvGuard;
using testing::FakeWeb;

// Runs one table through the same tight limits, a 400 ms timeout and a 100-byte body cap, so that
// each route decides the outcome. The failure kind tells how far the exchange got: RequestFailed
// with status 0 when no response was accepted, HttpStatus for an error status, BodyReadFailed when
// the headers came but the body could not be taken.
TEST(WebFetch, AnswersAndFailuresByWhatArrived) {
  EnvGuard http("VORN_WEB_ALLOW_HTTP", "1");
  FakeWeb web;
  const std::string body(500, 'b');
  web.set_route("GET /ok", {{"body", "page"}, {"headers", {{"X-Served", "yes"}}}});
  web.set_route("GET /moved", {{"status", 302}, {"redirect", "/ok"}});
  web.set_route("GET /no-location", {{"status", 304}});
  // The body of 1,048,576 bytes is far over the cap, yet the expected kind is HttpStatus: an error
  // status takes precedence over trouble with the body.
  web.set_route("GET /missing", {{"status", 404}, {"oversize", 1 << 20}});
  // Same rule for a body that stops after 3 bytes. The caller still gets the 503 and not a body
  // failure.
  web.set_route("GET /broken", {{"status", 503}, {"body", body}, {"stall_after_bytes", 3}});
  web.set_route("GET /cut", {{"body", body}, {"cut_after_bytes", 20}});
  web.set_route("GET /stall-body", {{"body", body}, {"stall_after_bytes", 20}});
  web.set_route("GET /stall-head", {{"delay_ms", 5000}, {"body", "late"}});
  // One byte over the cap of 100. The chunked twin sends no length in advance, so there the limit
  // has to be enforced on the bytes as they arrive.
  web.set_route("GET /big", {{"oversize", 101}});
  web.set_route("GET /big-chunked", {{"oversize", 101}, {"chunked", true}});
  // Names the same server by another host name, which makes the redirect count as one to a
  // different host although the port is the same.
  web.set_route("GET /to-other-host",
                {{"redirect", "http://localhost:" + std::to_string(web.port()) + "/ok"}});
  web.set_route("GET /loop", {{"redirect", "/loop"}});
  struct Case {
    const char* name;
    std::string path;
    std::optional<FetchFailure> failure;  // nullopt: success
    // On a failure this is the status carried in the error: 200 for a broken body, since the
    // headers had arrived, and 0 when there was no response to report.
    long status;
    // Zero means that a redirect is handed back as a successful answer, so /moved gives 302.
    // Running out of a limit above zero is a RequestFailed instead, as /loop shows.
    int max_redirects = 5;
    std::vector<std::string> hosts = {};
  };
  const Case cases[] = {
      {"200", "/ok", std::nullopt, 200},
      {"redirect followed", "/moved", std::nullopt, 200},
      {"redirect not followed", "/moved", std::nullopt, 302, 0},
      {"final 3xx", "/no-location", std::nullopt, 304},
      {"404 with a large body", "/missing", FetchFailure::HttpStatus, 404},
      {"503 with a stalled body", "/broken", FetchFailure::HttpStatus, 503},
      {"cut mid-body", "/cut", FetchFailure::BodyReadFailed, 200},
      {"stall mid-body", "/stall-body", FetchFailure::BodyReadFailed, 200},
      {"stall before the headers", "/stall-head", FetchFailure::RequestFailed, 0},
      {"announced over the cap", "/big", FetchFailure::BodyReadFailed, 200},
      {"unannounced over the cap", "/big-chunked", FetchFailure::BodyReadFailed, 200},
      {"redirect to a host not listed",
       "/to-other-host",
       FetchFailure::RequestFailed,
       0,
       5,
       {"127.0.0.1"}},
      {"redirect to a listed host", "/to-other-host", std::nullopt, 200, 5, {"LOCALHOST"}},
      {"too many redirects", "/loop", FetchFailure::RequestFailed, 0},
  };
  for (const auto& c : cases) {
    auto r = fetch(FetchRequest{.url = web.url(c.path),
                                .timeout = 400ms,
                                .max_body_bytes = 100,
                                .max_redirects = c.max_redirects,
                                .redirect_hosts = c.hosts});
    if (!c.failure) {
      // The streamed text is evaluated only when the assertion fails, so error() is not read from
      // a successful result. An ASSERT also leaves the whole test, and later rows then do not run.
      ASSERT_TRUE(r) << c.name << ": " << r.error().message;
      EXPECT_EQ(r->status, c.status) << c.name;
      continue;
    }
    // Rows without an expected failure have already continued, which is what makes the dereference
    // of c.failure below valid.
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, *c.failure) << c.name << ": " << r.error().message;
    EXPECT_EQ(r.error().status, c.status) << c.name;
    EXPECT_FALSE(r.error().message.empty()) << c.name;
  }
  EXPECT_EQ(web.count("GET", "/loop"), 6u);  // the request and five hops
  // Runs without the table's small limits. The reported url must be the address that finally
  // answered, /ok, and not the /moved that was asked for.
  auto ok = fetch(FetchRequest{.url = web.url("/moved")});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body, "page");
  EXPECT_EQ(ok->url, web.url("/ok"));
  ASSERT_FALSE(ok->headers.empty());
  auto missing = fetch(FetchRequest{.url = web.url("/missing")});
  // The message is built from the code and its standard phrase. A further test goes through more
  // codes.
  EXPECT_EQ(missing.error().message, "HTTP status 404 Not Found");
}

// Checks that the request reaches the server as the caller wrote it. Both the query b=2&a=1 and
// the headers are deliberately out of alphabetical order, so any sorting on the way would show.
TEST(WebFetch, SendsMethodHeadersInOrderAndBody) {
  EnvGuard http("VORN_WEB_ALLOW_HTTP", "1");
  FakeWeb web;
  web.set_route("POST /form", {{"status", 201}, {"body", "made"}});
  auto r = fetch(FetchRequest{.method = net::Method::Post,
                              .url = web.url("/form?b=2&a=1"),
                              .headers = {{"X-Zeta", "z"}, {"X-Alpha", "a"}, {"Referer", "r"}},
                              .body = std::string("k=v")});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->status, 201);
  auto log = web.requests();
  // Has to hold before log[0] is read. It also proves that a single call sent a single POST.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].target, "/form?b=2&a=1");
  EXPECT_EQ(log[0].body, "k=v");
  std::vector<std::string> ours;
  // The client may add headers of its own, so the three given here are picked out first and only
  // their relative order is compared.
  for (const auto& [k, v] : log[0].headers)
    if (k == "X-Zeta" || k == "X-Alpha" || k == "Referer") ours.push_back(k);
  EXPECT_EQ(ours, (std::vector<std::string>{"X-Zeta", "X-Alpha", "Referer"}));
}

TEST(WebFetch, PlainHttpOnlyUnderTheTestSwitch) {
  FakeWeb web;
  web.set_route("GET /ok", {{"body", "page"}});
  // Unsets the variable explicitly, so a value inherited from the shell that runs the tests cannot
  // decide the result.
  EnvGuard off("VORN_WEB_ALLOW_HTTP", nullptr);
  auto r = fetch(FetchRequest{.url = web.url("/ok")});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, FetchFailure::RequestFailed);
  // An empty log shows that the refusal comes before anything is sent, not from the server's
  // answer.
  EXPECT_TRUE(web.requests().empty());
  // Being set is not enough: "true" leaves the switch off, whereas the other tests turn it on with
  // "1".
  EnvGuard other("VORN_WEB_ALLOW_HTTP", "true");
  EXPECT_FALSE(allow_http());
}

TEST(WebFetch, StoppedServerAndStopToken) {
  EnvGuard http("VORN_WEB_ALLOW_HTTP", "1");
  FakeWeb web;
  // The 20 s delay is shorter than the 30 s timeout below. If the stop were ignored, the answer
  // would arrive before the timeout and the check for a failure would catch it.
  web.set_route("GET /stall", {{"delay_ms", 20000}});
  // Declared before the thread that captures it by reference. Locals are destroyed in reverse
  // order, so the jthread is joined while stop and web still exist.
  std::stop_source stop;
  // The stop comes once the fake has read the request, so it ends a transfer.
  std::jthread stopper([&](std::stop_token ended) {
    while (!ended.stop_requested() && web.requests().empty()) std::this_thread::sleep_for(5ms);
    // Also reached when the thread's own token ends the loop. The jthread destructor requests
    // that, so the test cannot hang if fetch returns before the fake has seen a request.
    stop.request_stop();
  });
  auto cancelled =
      fetch(FetchRequest{.url = web.url("/stall"), .timeout = 30s, .stop = stop.get_token()});
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().kind, FetchFailure::RequestFailed);
  // Built while the server is up, so the last request goes to the port it has just given up.
  std::string url = web.url("/stall");
  web.stop();
  auto refused = fetch(FetchRequest{.url = url});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, FetchFailure::RequestFailed);
}

TEST(WebFetch, BaseUrlSetting) {
  constexpr const char* kName = "VORN_TEST_BASE_URL";
  struct Case {
    const char* name;
    const char* value;  // nullptr: unset
    // Stands in when the variable is unset and passes through the same checks: an http default is
    // refused just as an http value would be.
    std::optional<std::string> fallback;
    bool http;
    std::expected<std::string, std::string> want;
  };
  // Wraps the text as the error side of std::expected; a bare string in the table would be taken
  // as the success value.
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
    EnvGuard value(kName, c.value);
    // Set in both directions for every row, so the http rows do not depend on the surrounding
    // environment.
    EnvGuard http("VORN_WEB_ALLOW_HTTP", c.http ? "1" : nullptr);
    EXPECT_EQ(base_url_setting(kName, c.fallback), c.want) << c.name;
  }
}

// Unlike the base address, this one may have a path and is returned unchanged: upper case and a
// trailing slash survive. It is still checked, and a lone "?" with nothing after it already counts
// as a query.
TEST(WebFetch, PageUrlSettingIsAWholeAddressGivenAsWritten) {
  constexpr const char* kName = "VORN_TEST_PAGE_URL";
  struct Case {
    const char* name;
    const char* value;  // nullptr: unset
    bool http;
    std::expected<std::string, std::string> want;
  };
  const auto bad = [](const char* text) { return std::unexpected(std::string(text)); };
  const auto same = [](const char* text) { return std::string(text); };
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

// Each source's own total limit is the only one: no shorter limit of the
// connection's set-up cuts a slow handshake off before it.
TEST(WebFetch, TheRequestsTimeLimitIsTheOnlyOne) {
  // Only the options are built here, so nothing connects. The limits include both long and very
  // short ones, to show that the value is passed on without being raised or capped.
  for (auto limit : {15'000ms, 18'000ms, 20'000ms, 400ms}) {
    const auto options =
        client_options(FetchRequest{.url = "https://x.example/", .timeout = limit});
    EXPECT_EQ(options.timeout, limit);
    // nullopt means that no separate connect limit is set at all, which is different from one
    // equal to the total.
    EXPECT_EQ(options.connect_timeout, std::nullopt) << limit.count();
  }
}

TEST(WebFetch, StatusFailuresNameTheCodeAndItsReason) {
  EnvGuard http("VORN_WEB_ALLOW_HTTP", "1");
  FakeWeb web;
  struct Case {
    long status;
    std::string want;
  };
  const Case cases[] = {
      {400, "HTTP status 400 Bad Request"},
      {404, "HTTP status 404 Not Found"},
      {429, "HTTP status 429 Too Many Requests"},
      {500, "HTTP status 500 Internal Server Error"},
      {503, "HTTP status 503 Service Unavailable"},
      {599, "HTTP status 599"},  // no standard phrase: the code alone
  };
  // A path per case: the server may still answer with a route it held before a change.
  for (const auto& c : cases) {
    const std::string path = "/s" + std::to_string(c.status);
    // The body differs from every expected message, so the exact comparison below would fail if
    // the server's text leaked into the error.
    web.set_route("GET " + path, {{"status", c.status}, {"body", "the server's own words"}});
    auto r = fetch(FetchRequest{.url = web.url(path)});
    ASSERT_FALSE(r) << c.status;
    EXPECT_EQ(r.error().kind, FetchFailure::HttpStatus);
    EXPECT_EQ(r.error().message, c.want);
  }
}

}  // namespace
}  // namespace vorn::web
