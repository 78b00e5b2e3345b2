/*
 * Drives SourceClient against a fake server whose routes each test scripts and whose request log
 * it can read back. The tests cover which kind of failure an exchange ends in, the words the
 * caller sees, and what was sent at all. The fake speaks plain http, so a client needs
 * VORN_WEB_ALLOW_HTTP set to "1", or its own allow_http, before it sends anything. That is why the
 * guard comes first in tests that expect an answer, followed by the routes, the client and the
 * request.
 */
#include "web/source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/env_guard.h"
#include "support/fake_web.h"
#include "web/settings.h"

namespace vorn::web {
namespace {

using namespace std::chrono_literals;
using testing::EnvGuard;
using testing::FakeWeb;

// The failure kind tells how far the exchange got: Request when no acceptable response was
// reached, Status when a final error status arrived, Body when the body was cut, stalled or too
// large. The status outranks the body: the 404 with 1 MiB behind it and the 503 that stalls after
// 3 bytes are both Status, despite a cap of 100 bytes and a limit of 400 ms.
TEST(WebSource, AnswersAndFailuresByWhatArrived) {
  EnvGuard http("VORN_WEB_ALLOW_HTTP", "1");
  FakeWeb web;
  const std::string body(500, 'b');
  web.set_route("GET /ok", {{"body", "page"}});
  web.set_route("GET /moved", {{"status", 302}, {"redirect", "/ok"}});
  web.set_route("GET /no-location", {{"status", 304}});
  web.set_route("GET /missing", {{"status", 404}, {"oversize", 1 << 20}});
  web.set_route("GET /broken", {{"status", 503}, {"body", body}, {"stall_after_bytes", 3}});
  web.set_route("GET /cut", {{"body", body}, {"cut_after_bytes", 20}});
  web.set_route("GET /stall-body", {{"body", body}, {"stall_after_bytes", 20}});
  // The headers come after 5000 ms, far past the 400 ms limit, so the failure belongs to the
  // request and not to the body.
  web.set_route("GET /stall-head", {{"delay_ms", 5000}, {"body", "late"}});
  // One byte over the cap of 100. This route announces its length, so the client can refuse before
  // reading; the chunked one below carries no length, and the excess shows only as the bytes come
  // in.
  web.set_route("GET /big", {{"oversize", 101}});
  web.set_route("GET /big-chunked", {{"oversize", 101}, {"chunked", true}});
  web.set_route("GET /to-other-host",
                {{"redirect", "http://localhost:" + std::to_string(web.port()) + "/ok"}});
  // Redirects to itself, so nothing but max_redirects ends the chain.
  web.set_route("GET /loop", {{"redirect", "/loop"}});
  const std::string port = std::to_string(web.port());
  struct Case {
    const char* name;
    std::string path;
    std::optional<Failure> failure;  // nullopt: success
    long status = 0;                 // of a success
    // With 0 the redirect itself is the answer: /moved then succeeds with status 302 instead of
    // the 200 behind it.
    int max_redirects = 5;
    bool pin_host = false;
    std::string host = "127.0.0.1";  // of the base address
  };
  const Case cases[] = {
      {"200", "/ok", std::nullopt, 200},
      {"redirect followed", "/moved", std::nullopt, 200},
      {"redirect not followed", "/moved", std::nullopt, 302, 0},
      {"final 3xx", "/no-location", std::nullopt, 304},
      {"404 with a large body", "/missing", Failure::Status},
      {"503 with a stalled body", "/broken", Failure::Status},
      {"cut mid-body", "/cut", Failure::Body},
      {"stall mid-body", "/stall-body", Failure::Body},
      {"stall before the headers", "/stall-head", Failure::Request},
      {"announced over the cap", "/big", Failure::Body},
      {"unannounced over the cap", "/big-chunked", Failure::Body},
      {"redirect to another host than the pinned one", "/to-other-host", Failure::Request, 0, 5,
       true},
      {"redirect to the pinned host, named in capitals", "/to-other-host", std::nullopt, 200, 5,
       true, "LOCALHOST"},
      {"redirect to another host, nothing pinned", "/to-other-host", std::nullopt, 200},
      {"too many redirects", "/loop", Failure::Request},
  };
  for (const auto& c : cases) {
    // Built anew for each row because the limits belong to the Source. The short timeout also
    // keeps the stalling rows from slowing the test.
    const SourceClient client(Source{.base = "http://" + c.host + ":" + port,
                                     .timeout = 400ms,
                                     .max_body_bytes = 100,
                                     .max_redirects = c.max_redirects,
                                     .pin_host = c.pin_host});
    auto r = client.get(c.path);
    if (!c.failure) {
      // An assertion, since the next line dereferences the result. The streamed error text is
      // evaluated only when the assertion fails, so error() is not called on a success.
      ASSERT_TRUE(r) << c.name << ": " << r.error().text;
      EXPECT_EQ(r->status, c.status) << c.name;
      continue;
    }
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, *c.failure) << c.name << ": " << r.error().text;
    EXPECT_FALSE(r.error().text.empty()) << c.name;
  }
  // Holds while a single row asks for /loop with the limit of 5; another such row would raise the
  // count.
  EXPECT_EQ(web.count("GET", "/loop"), 6u);  // the request and five hops
  const SourceClient client(Source{.base = web.base_url()});
  auto ok = client.get("/moved");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body, "page");
  // The url is that of the page that answered, not the one asked for.
  EXPECT_EQ(ok->url, web.url("/ok"));
  EXPECT_EQ(client.get("/missing").error().text, "HTTP status 404 Not Found");
}

// Each failure in the words the caller gave for it, the unset ones falling
// back as documented: redirects to the request's, too large to the body's.
TEST(WebSource, FailuresInTheCallersWords) {
  EnvGuard http("VORN_WEB_ALLOW_HTTP", "1");
  FakeWeb web;
  web.set_route("GET /gone", {{"status", 404}});
  web.set_route("GET /down", {{"status", 503}});
  web.set_route("GET /cut", {{"body", std::string(500, 'b')}, {"cut_after_bytes", 20}});
  web.set_route("GET /big", {{"oversize", 101}});
  web.set_route("GET /big-chunked", {{"oversize", 101}, {"chunked", true}});
  web.set_route("GET /loop", {{"redirect", "/loop"}});
  // Leaves the redirect and both too-large texts unset, so the rows using it show which text
  // stands in for each.
  const FailureTexts plain{.client = "C:{reason}",
                           .request = "R:{reason}",
                           .status = "S:{status}",
                           .body = "B:{reason}"};
  // Sets every text, so no fallback applies. A placeholder the client does not know, here
  // {nothing}, must stay in the output as it stands.
  const FailureTexts every{.client = "C:{reason}",
                           .request = "R {url}: {reason}",
                           .redirects = "F {url}: {reason}",
                           .status = "{class} ({code}) at {url} {nothing}",
                           .body = "B:{reason}",
                           .too_large = "too large",
                           .announced_too_large = "announced too large"};
  struct Case {
    const char* name;
    // A reference, so the texts must outlive the table; both are locals declared before it.
    const FailureTexts& texts;
    std::string path;
    std::string want;  // URL: the base address
    bool nothing_listens = false;
  };
  const Case cases[] = {
      {"status", plain, "/gone", "S:HTTP status 404 Not Found"},
      {"body", plain, "/cut", "B:"},
      {"too large: the body's", plain, "/big-chunked", "B:response body exceeds 100 bytes"},
      {"announced: the body's", plain, "/big", "B:announced body exceeds 100 bytes"},
      {"redirects: the request's", plain, "/loop", "R:too many redirects"},
      {"no connection", plain, "/unused", "R:", true},
      {"a client error", every, "/gone", "client error (404) at URL/gone {nothing}"},
      {"a server error", every, "/down", "server error (503) at URL/down {nothing}"},
      {"too large", every, "/big-chunked", "too large"},
      {"announced too large", every, "/big", "announced too large"},
      {"redirects", every, "/loop", "F URL/loop: too many redirects"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The row relies on no program listening on port 1 of the local machine.
    const std::string base = c.nothing_listens ? "http://127.0.0.1:1" : web.base_url();
    const SourceClient client(Source{.base = base, .max_body_bytes = 100, .texts = c.texts});
    auto r = client.get(c.path);
    ASSERT_FALSE(r);
    std::string want = c.want;
    // The fake's port is known only at run time, so the table writes URL and the real base goes in
    // here. Only the first occurrence is replaced, which is enough for rows that name it once.
    if (auto at = want.find("URL"); at != std::string::npos) want.replace(at, 3, base);
    // Compares the beginning only: the rows that want just "B:" or "R:" leave open the reason that
    // follows.
    EXPECT_TRUE(r.error().text.starts_with(want)) << r.error().text;
  }
  // Given only a reason, the function fills that placeholder and leaves {url} in the text.
  EXPECT_EQ(failure_text("before {reason} after {url}", "why"), "before why after {url}");
}

// A Source may carry an error in place of its base address. Building the client still works;
// ready() and get() then both report the error through the request text, so "why" becomes "REQUEST
// why".
TEST(WebSource, NoUsableAddressConnectsNowhere) {
  FakeWeb web;
  const FailureTexts texts{.request = "REQUEST {reason}"};
  struct Case {
    const char* name;
    Result<std::string> base;
    // Pinning needs a host taken from the base address. "not an address" has none, and the
    // resulting text names the source, here "site".
    bool pin_host;
    std::string want;
  };
  const Case cases[] = {
      {"no base address", std::unexpected("why"), false, "REQUEST why"},
      {"no host to pin redirects to", "not an address", true, "REQUEST site address invalid"},
  };
  for (const auto& c : cases) {
    const SourceClient client(
        Source{.name = "site", .base = c.base, .pin_host = c.pin_host, .texts = texts});
    EXPECT_EQ(client.ready(), Result<void>(std::unexpected(c.want))) << c.name;
    auto r = client.get("/p");
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, Failure::Request) << c.name;
    EXPECT_EQ(r.error().text, c.want) << c.name;
  }
  EXPECT_TRUE(web.requests().empty());
}

// A caller's check speaks for every hop before it is asked, and for the
// address that answered.
TEST(WebSource, TheCallersCheckRefusesWithItsOwnText) {
  EnvGuard http("VORN_WEB_ALLOW_HTTP", "1");
  FakeWeb web;
  web.set_route("GET /start", {{"redirect", "/refused"}});
  web.set_route("GET /refused", {{"body", "never"}});
  const SourceClient client(
      Source{.base = web.base_url(), .check = [](std::string_view url) -> Result<void> {
               if (url.ends_with("/refused")) return std::unexpected("NO");
               return {};
             }});
  // The two paths reach the check differently. The hop from /start is refused before it is sent,
  // but /refused asked for directly does reach the server and is refused afterwards. The check
  // therefore does not hold back the request to the first address.
  for (const char* path : {"/start", "/refused"}) {
    auto r = client.get(path);
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error().text, "NO") << path;
  }
  EXPECT_EQ(web.count("GET", "/start"), 1u);
  EXPECT_EQ(web.count("GET", "/refused"), 1u);  // the second call only
}

TEST(WebSource, SendsTheHeadersInOrderAndTheEncodedQuery) {
  EnvGuard http("VORN_WEB_ALLOW_HTTP", "1");
  FakeWeb web;
  web.set_route("GET /form", {{"status", 201}, {"body", "made"}});
  // The names are deliberately out of alphabetical order, so a container that sorts them would
  // fail the test. The query likewise keeps b before a, and its space becomes %20, not a plus
  // sign.
  const SourceClient client(Source{
      .base = web.base_url(), .headers = {{"X-Zeta", "z"}, {"X-Alpha", "a"}, {"Referer", "r"}}});
  auto r = client.get("/form", {{"b", "2 3"}, {"a", "1"}});
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->status, 201);
  auto log = web.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "GET");
  EXPECT_EQ(log[0].target, "/form?b=2%203&a=1");
  std::vector<std::string> ours;
  // The log may also hold headers the client adds by itself, so only the three given here are
  // picked out, in the order they arrived.
  for (const auto& [k, v] : log[0].headers)
    if (k == "X-Zeta" || k == "X-Alpha" || k == "Referer") ours.push_back(k);
  EXPECT_EQ(ours, (std::vector<std::string>{"X-Zeta", "X-Alpha", "Referer"}));
}

TEST(WebSource, PlainHttpOnlyUnderTheTestSwitchOrTheSourcesOwnSetting) {
  FakeWeb web;
  web.set_route("GET /ok", {{"body", "page"}});
  EnvGuard off("VORN_WEB_ALLOW_HTTP", nullptr);
  auto r = SourceClient(Source{.base = web.base_url()}).get("/ok");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, Failure::Request);
  EXPECT_TRUE(web.requests().empty());
  // The source's own setting is enough while the switch is still unset.
  auto own = SourceClient(Source{.base = web.base_url(), .allow_http = true}).get("/ok");
  ASSERT_TRUE(own) << own.error().text;
  EXPECT_EQ(own->body, "page");
  // The switch is not a general truth value: "true" leaves plain http refused.
  EnvGuard other("VORN_WEB_ALLOW_HTTP", "true");
  EXPECT_FALSE(allow_http());
}

TEST(WebSource, StoppedServerAndStopToken) {
  EnvGuard http("VORN_WEB_ALLOW_HTTP", "1");
  FakeWeb web;
  // Shorter than the client's 30 s limit, so a stop that had no effect would end in a late success
  // and fail the test, rather than pass as a timeout.
  web.set_route("GET /stall", {{"delay_ms", 20000}});
  // Declared before the thread, as is the fake server: locals are destroyed in reverse order, so
  // the thread is joined while both still exist.
  std::stop_source stop;
  // The stop comes once the fake has read the request, so it ends a transfer.
  std::jthread stopper([&](std::stop_token ended) {
    while (!ended.stop_requested() && web.requests().empty()) std::this_thread::sleep_for(5ms);
    // Also reached when the jthread's destructor asks the loop to end. Without that condition a
    // request that never arrived would leave the join waiting for ever.
    stop.request_stop();
  });
  const SourceClient client(Source{.base = web.base_url(), .timeout = 30s});
  auto cancelled = client.get("/stall", {}, stop.get_token());
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().kind, Failure::Request);
  web.stop();
  auto refused = client.get("/stall");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Failure::Request);
}

// Each source's own total limit is the only one: no shorter limit of the
// connection's set-up cuts a slow handshake off before it.
TEST(WebSource, TheRequestsTimeLimitIsTheOnlyOne) {
  for (auto limit : {15'000ms, 18'000ms, 20'000ms, 400ms}) {
    // Looks at the options alone, with no connection made, so limits of many seconds cost no time.
    const auto options = client_options(Source{.timeout = limit});
    EXPECT_EQ(options.timeout, limit);
    EXPECT_EQ(options.connect_timeout, std::nullopt) << limit.count();
  }
}

TEST(WebSource, StatusFailuresNameTheCodeAndItsReason) {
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
  const SourceClient client(Source{.base = web.base_url()});
  // A path per case: the server may still answer with a route it held before a change.
  for (const auto& c : cases) {
    const std::string path = "/s" + std::to_string(c.status);
    // The body holds other words on purpose: the error must equal the code and its standard
    // phrase, with nothing taken from the server's text.
    web.set_route("GET " + path, {{"status", c.status}, {"body", "the server's own words"}});
    auto r = client.get(path);
    ASSERT_FALSE(r) << c.status;
    EXPECT_EQ(r.error().kind, Failure::Status);
    EXPECT_EQ(r.error().text, c.want);
  }
}

}  // namespace
}  // namespace vorn::web
