// The fake web server itself: routes, the log, live scenario changes.
#include "support/fake_web.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace vorn::testing {
namespace {

// One server serves the whole test, because the log checks at the end count the requests made
// along the way.
TEST(FakeWeb, AnswersRoutesLogsHeadersInOrderAndFollowsScenarioChanges) {
  FakeWeb web;
  web.set_route("GET /a", {{"status", 201}, {"body", "first"}, {"headers", {{"X-One", "1"}}}});
  // A route with a query is separate from the bare path and is written decoded: "v w" answers the
  // request for v%20w.
  web.set_route("GET /a?k=v w", {{"json", {{"q", true}}}});
  web.add_fixture("page.html", "<html>fixture</html>");
  // The body is looked up by the name under which add_fixture() stored it.
  web.set_route("POST /f", {{"body_file", "page.html"}});

  httplib::Client client("127.0.0.1", web.port());
  httplib::Headers headers = {{"Zeta", "z"}, {"Alpha", "a"}};
  auto r = client.Get("/a", headers);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 201);
  EXPECT_EQ(r->body, "first");
  EXPECT_EQ(r->get_header_value("X-One"), "1");
  r = client.Get("/a?k=v%20w");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, R"({"q":true})");
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
  r = client.Post("/f", "sent-body", "text/plain");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "<html>fixture</html>");
  r = client.Get("/missing");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);

  // Setting a route again replaces its answer while the server is running.
  web.set_route("GET /a", {{"status", 500}, {"body", "second"}});
  r = client.Get("/a");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->body, "second");

  auto log = web.requests();
  // Five requests, including the one answered 404: a path without a route is logged too.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].method, "GET");
  EXPECT_EQ(log[0].path, "/a");
  // The log keeps the query decoded, while `target` holds the raw text that was sent.
  EXPECT_EQ(log[1].query, "k=v w");
  EXPECT_EQ(log[1].target, "/a?k=v%20w");
  EXPECT_EQ(log[2].body, "sent-body");
  EXPECT_EQ(log[2].header("content-type"), "text/plain");
  EXPECT_GT(log[0].time_ms, 0);
  // The count goes by path without the query, so /a?k=v%20w is included along with the two plain
  // requests.
  EXPECT_EQ(web.count("GET", "/a"), 3u);
  // httplib sorts its header map: Alpha is sent before Zeta, and the log keeps that order.
  std::vector<std::string> names;
  for (const auto& [k, v] : log[0].headers) names.push_back(k);
  auto alpha = std::find(names.begin(), names.end(), "Alpha");
  auto zeta = std::find(names.begin(), names.end(), "Zeta");
  // Both names must be found before their positions are compared, as a missing one would give the
  // end iterator.
  ASSERT_NE(alpha, names.end());
  ASSERT_NE(zeta, names.end());
  EXPECT_LT(alpha, zeta);
  web.clear_requests();
  EXPECT_TRUE(web.requests().empty());
}

// Checks that the server speaks TLS. The client is not given the test root, so it has to skip
// verification.
TEST(FakeWeb, ServesHttpsWithTheTestRoot) {
  FakeWeb web(FakeWebOptions{.tls = true});
  web.set_route("GET /s", {{"body", "secure"}});
  httplib::SSLClient client("127.0.0.1", web.port());
  client.enable_server_certificate_verification(false);
  auto r = client.Get("/s");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "secure");
  EXPECT_TRUE(web.base_url().starts_with("https://127.0.0.1:"));
}

}  // namespace
}  // namespace vorn::testing
