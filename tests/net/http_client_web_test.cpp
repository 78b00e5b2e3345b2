// The HTTP client against the fake web server: how each way an answer can go
// wrong comes back (kind, phase, status).
#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <thread>

#include "net/http_client.h"
#include "support/fake_web.h"

namespace vorn::net {
namespace {

using namespace std::chrono_literals;
using testing::FakeWeb;

Options plain() {
  Options o;
  o.allow_http = true;
  o.timeout = 5s;
  // A small limit, so that bodies of 1000 and 1001 bytes fall on either side of it.
  o.max_body_bytes = 1000;
  return o;
}

HttpClient make(Options o) {
  return HttpClient::create(std::move(o)).value();
}

// An error carries the phase and the status reached so far, so a caller can tell a server that did
// not answer from an answer that broke off.
TEST(HttpClientWeb, FailuresTellHowFarTheAnswerGot) {
  FakeWeb web;
  // At 900 bytes the body stays under the limit of 1000, so the stall and cut cases cannot fail
  // because of their size.
  const std::string body(900, 'b');
  web.set_route("GET /stall-head", {{"delay_ms", 5000}, {"body", "late"}});
  web.set_route("GET /stall-body", {{"body", body}, {"stall_after_bytes", 10}});
  web.set_route("GET /cut", {{"body", body}, {"cut_after_bytes", 10}});
  web.set_route("GET /announced", {{"oversize", 1001}});
  web.set_route("GET /unannounced", {{"oversize", 5000}, {"chunked", true}});
  web.set_route("GET /error-big", {{"status", 404}, {"oversize", 5000}});
  web.set_route("GET /error-cut", {{"status", 500}, {"body", body}, {"cut_after_bytes", 10}});
  web.set_route("GET /exact", {{"oversize", 1000}});
  auto client = make(plain());
  struct Case {
    const char* path;
    ErrorKind kind;
    Phase phase;
    long status;
  };
  // Phase::Request with status 0 means that no response head arrived. Once the head is in, the
  // phase is Body and the real status is kept, even for a 404 or 500 whose body then fails.
  const Case cases[] = {
      {"/stall-head", ErrorKind::Timeout, Phase::Request, 0},
      {"/stall-body", ErrorKind::Timeout, Phase::Body, 200},
      {"/cut", ErrorKind::Other, Phase::Body, 200},
      {"/announced", ErrorKind::AnnouncedTooLarge, Phase::Body, 200},
      {"/unannounced", ErrorKind::TooLarge, Phase::Body, 200},
      {"/error-big", ErrorKind::AnnouncedTooLarge, Phase::Body, 404},
      {"/error-cut", ErrorKind::Other, Phase::Body, 500},
  };
  for (const auto& c : cases) {
    // The request's own limit of 300 ms replaces the client's 5 s and lies far below the 5000 ms
    // delay of /stall-head.
    auto r = client.send(Request{.url = web.url(c.path), .timeout = 300ms});
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().kind, c.kind) << c.path << ": " << r.error().message;
    EXPECT_EQ(r.error().phase, c.phase) << c.path;
    EXPECT_EQ(r.error().status, c.status) << c.path;
    EXPECT_EQ(r.error().url, web.url(c.path)) << c.path;
  }
  // A body of exactly the limit is accepted. It also shows that the same client still works after
  // seven failures.
  auto exact = client.get(web.url("/exact"));
  ASSERT_TRUE(exact) << exact.error().message;
  EXPECT_EQ(exact->body.size(), 1000u);
}

TEST(HttpClientWeb, ErrorStatusWithoutReadingItsBody) {
  FakeWeb web;
  // The 50000 bytes are far above the client's limit, yet no size error results, because the body
  // of an error status is not read here.
  web.set_route("GET /gone",
                {{"status", 404}, {"oversize", 50000}, {"headers", {{"X-Why", "gone"}}}});
  // Reading this body would stall after 2 bytes and end in a time-out, so a 503 result proves that
  // the client did not wait for it.
  web.set_route("GET /stalled",
                {{"status", 503}, {"body", "xxxxxxxxxx"}, {"stall_after_bytes", 2}});
  web.set_route("GET /ok", {{"body", "fine"}});
  auto client = make(plain());
  for (const char* path : {"/gone", "/stalled"}) {
    auto r = client.send(Request{.url = web.url(path), .timeout = 2s, .read_error_body = false});
    ASSERT_TRUE(r) << path << ": " << r.error().message;
    EXPECT_EQ(r->status, std::string(path) == "/gone" ? 404 : 503);
    EXPECT_TRUE(r->body.empty());
  }
  auto gone = client.send(Request{.url = web.url("/gone"), .read_error_body = false});
  // Leaving out the body does not lose the response headers.
  EXPECT_EQ(gone->header("x-why"), "gone");
  // Success bodies are still read.
  auto ok = client.send(Request{.url = web.url("/ok"), .read_error_body = false});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body, "fine");
}

TEST(HttpClientWeb, RedirectCheckedBeforeEveryHop) {
  FakeWeb web;
  // The same server under another host name. A redirect to it could be served, so a refusal can
  // come only from the host check.
  const std::string same_server = "http://localhost:" + std::to_string(web.port());
  web.set_route("GET /start", {{"redirect", web.url("/middle")}});
  // A relative target has to be resolved against the URL of the current hop before it is checked
  // and requested.
  web.set_route("GET /middle", {{"status", 301}, {"redirect", "/end"}});
  web.set_route("GET /end", {{"body", "arrived"}});
  web.set_route("GET /to-other-host", {{"redirect", same_server + "/end"}});
  web.set_route("GET /to-https", {{"redirect", "https://127.0.0.1:1/end"}});
  web.set_route("GET /loop", {{"redirect", "/loop"}});
  Options o = plain();
  o.redirect = web_redirects({"127.0.0.1"}, true);
  o.max_redirects = 3;
  auto client = make(o);

  auto r = client.get(web.url("/start"));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->body, "arrived");
  EXPECT_EQ(r->url, web.url("/end"));

  web.clear_requests();
  auto refused = client.get(web.url("/to-other-host"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::Redirect);
  EXPECT_EQ(refused.error().phase, Phase::Request);
  EXPECT_EQ(web.count("GET", "/end"), 0u);  // refused before the request

  // A refused target is named by scheme, host, port and path: its query and
  // fragment may carry a key sent in the request's query, and user info is one.
  struct Case {
    const char* name;
    std::string location, shown;
  };
  // For the first case the message must end in "/end refused", with "?appsecret=K%2F3y#f" left
  // out; in the second, "user:pw@" disappears.
  const Case cases[] = {
      {"query and fragment", same_server + "/end?appsecret=K%2F3y#f", same_server + "/end"},
      {"user info", "http://user:pw@localhost:" + std::to_string(web.port()) + "/end",
       same_server + "/end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    web.set_route("GET /to-other-host", {{"redirect", c.location}});
    auto named = client.get(web.url("/to-other-host"));
    ASSERT_FALSE(named);
    EXPECT_EQ(named.error().message, "redirect to " + c.shown + " refused");
  }

  auto loop = client.get(web.url("/loop"));
  ASSERT_FALSE(loop);
  EXPECT_EQ(loop.error().kind, ErrorKind::Redirect);
  EXPECT_EQ(web.count("GET", "/loop"), 4u);  // the first request and three hops

  Options https_only = plain();
  // An empty host list does not limit the hosts, but false still demands https, so the redirect to
  // the http address of /middle is refused.
  https_only.redirect = web_redirects({}, false);
  auto to_http = make(https_only).get(web.url("/start"));
  ASSERT_FALSE(to_http);
  EXPECT_EQ(to_http.error().kind, ErrorKind::Redirect);
  // A per-request check wins over the client's.
  auto per_request = client.send(
      Request{.url = web.url("/to-other-host"), .redirect = [](std::string_view) { return true; }});
  // The client's own check refused this same target earlier; the one given with the request
  // accepts it.
  ASSERT_TRUE(per_request) << per_request.error().message;
  EXPECT_EQ(per_request->body, "arrived");
}

TEST(HttpClientWeb, TimeLimitCoversEveryHop) {
  FakeWeb web;
  web.set_route("GET /a", {{"delay_ms", 150}, {"redirect", "/b"}});
  web.set_route("GET /b", {{"delay_ms", 150}, {"redirect", "/c"}});
  web.set_route("GET /c", {{"delay_ms", 150}, {"body", "late"}});
  Options o = plain();
  o.redirect = web_redirects({}, true);
  // Each hop takes 150 ms and would fit into 350 ms by itself, but the three together need 450 ms.
  // The time-out shows that the limit is not started afresh at each redirect.
  auto r = make(o).send(Request{.url = web.url("/a"), .timeout = 350ms});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Timeout);
}

TEST(HttpClientWeb, StopTokenCancelsTheTransfer) {
  FakeWeb web;
  web.set_route("GET /stall", {{"delay_ms", 20000}, {"body", "never"}});
  web.set_route("GET /stall-body", {{"body", std::string(500, 'x')}, {"stall_after_bytes", 5}});
  // Stops the transfer at two points: while waiting for the response head, and in the middle of a
  // body.
  for (const char* path : {"/stall", "/stall-body"}) {
    std::stop_source stop;
    Options o = plain();
    // Longer than the 20 s delay of /stall, so the time limit cannot end the request before the
    // stop does.
    o.timeout = 30s;
    auto client = make(o);
    // The stop comes once the fake has read the request, so it ends a transfer.
    web.clear_requests();
    // `ended` is set when the jthread is destroyed. If send() returned before the fake logged a
    // request, the loop would still finish and the join would not hang.
    std::jthread stopper([&](std::stop_token ended) {
      while (!ended.stop_requested() && web.requests().empty()) std::this_thread::sleep_for(5ms);
      stop.request_stop();
    });
    // The token belongs to this one request; the last part of the test puts one into the client's
    // options instead.
    auto r = client.send(Request{.url = web.url(path), .stop = stop.get_token()});
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error().kind, ErrorKind::Cancelled) << path << ": " << r.error().message;
  }
  // The client's own token, already stopped: nothing is sent.
  std::stop_source stopped;
  stopped.request_stop();
  Options o = plain();
  o.stop = stopped.get_token();
  web.clear_requests();
  auto r = make(o).get(web.url("/stall"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Cancelled);
  EXPECT_TRUE(web.requests().empty());
}

}  // namespace
}  // namespace vorn::net
