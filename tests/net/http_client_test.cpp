/*
 * Runs the HTTP client against small httplib servers on the loopback address, each started by the
 * test that needs it. A test builds its options, creates a client from them and sends requests to
 * the server's fixed routes; then it checks the answer, the kind of error or the connection count.
 * The routes echo a request back, answer late, send too much or redirect, so that each outcome can
 * be provoked at will. The TLS tests serve generated certificates and vary which root and which
 * security level the client accepts. A server must be started before its URLs are built, because
 * the port is not known until then.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "support/env_guard.h"
#include "support/test_certs.h"

namespace vorn::net {
namespace {

using testing::test_pki;
using testing::TestCert;

// An httplib server on 127.0.0.1 and a free port, plain or with a certificate.
class LocalServer {
 public:
  LocalServer() : server_(std::make_unique<httplib::Server>()) { routes(); }
  // The callback captures the certificate by value and so does not depend on the caller's object.
  explicit LocalServer(const TestCert& cert)
      : server_(std::make_unique<httplib::SSLServer>(
            [cert](SSL_CTX& ctx) { return testing::use_server_cert(ctx, cert); })) {
    routes();
  }
  // stop() makes the listening call return so that the join can finish. Destroying a thread that
  // is still joinable would terminate the process; one that was never started is skipped.
  ~LocalServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  void start() {
    // The high limit stops the server from closing a kept-alive connection after a number of
    // requests, which would add to the connection counts checked below.
    server_->set_keep_alive_max_count(100000);
    server_->set_tcp_nodelay(true);
    // Binding happens on the caller's thread, so port_ is set before start() returns and url() can
    // be used at once.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The socket listens from bind on; early connections wait in its backlog.
  }
  std::string url(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  httplib::Server& raw() { return *server_; }

 private:
  // Called from the constructors, before a port exists. The redirect handlers therefore build
  // their targets when a request arrives, not here.
  void routes() {
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      // Gives "METHOD body auth=value". Without a body two spaces remain, as in "GET
      // auth=default".
      std::string out = req.method + " " + req.body + " auth=" + req.get_header_value("X-Auth");
      res.set_header("X-Echo", "yes");
      res.set_content(out, "text/plain");
    };
    server_->Get("/echo", echo);
    server_->Post("/echo", echo);
    server_->Put("/echo", echo);
    server_->Patch("/echo", echo);
    server_->Delete("/echo", echo);
    // Sends 1000 bytes with a Content-Length, so a client can refuse the answer before reading it.
    server_->Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(1000, 'x'), "text/plain");
    });
    // Sends three blocks of 400 bytes, 1200 in all, without announcing a length. A limit can then
    // be noticed only while the body arrives.
    server_->Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        std::string block(400, 'y');
        for (int i = 0; i < 3; ++i) sink.write(block.data(), block.size());
        sink.done();
        return true;
      });
    });
    // The delay of 400 ms must stay well above the 100 ms limit of the time-out case.
    server_->Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      res.set_content("late", "text/plain");
    });
    server_->Get("/status/404", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("nope", "text/plain");
    });
    // A chain of two redirects, /hop1 to /hop2 to /echo, which gives the tests a first and a
    // second hop to tell apart.
    server_->Get("/hop1", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(url("http", "/hop2"));
    });
    server_->Get("/hop2", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(url("http", "/echo"));
    });
  }

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

Options plain() {
  Options o;
  o.allow_http = true;
  o.timeout = std::chrono::seconds(5);
  return o;
}

HttpClient make(Options o) {
  // value() throws when the client cannot be created, so the test fails here and not at a later
  // request.
  return HttpClient::create(std::move(o)).value();
}

TEST(HttpClient, EveryMethodCarriesBodyAndHeaders) {
  LocalServer server;
  server.start();
  Options o = plain();
  // A default header goes with each request unless the request sets the same name itself. Names
  // are compared without regard to case: "x-auth" replaces "X-Auth" in the DELETE case.
  o.default_headers = {{"X-Auth", "default"}};
  auto client = make(o);
  struct Case {
    Method method;
    std::optional<std::string> body;
    Headers headers;
    std::string want;
  };
  const Case cases[] = {
      {Method::Get, std::nullopt, {}, "GET  auth=default"},
      {Method::Post, std::string("p"), {}, "POST p auth=default"},
      {Method::Post, std::nullopt, {}, "POST  auth=default"},
      {Method::Put,
       std::string("{\"a\":1}"),
       {{"X-Auth", "override"}},
       "PUT {\"a\":1} auth=override"},
      {Method::Patch, std::string("q"), {}, "PATCH q auth=default"},
      {Method::Delete, std::nullopt, {{"x-auth", "lower"}}, "DELETE  auth=lower"},
  };
  for (const auto& c : cases) {
    auto r = client.send(Request{c.method, server.url("http", "/echo"), c.headers, c.body});
    ASSERT_TRUE(r) << method_name(c.method) << ": " << r.error().message;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, c.want);
    EXPECT_EQ(r->header("x-echo"), "yes");
  }
}

// An error status still arrives as a result with its body; error() is for exchanges that gave no
// usable answer.
TEST(HttpClient, StatusIsAnAnswerNotAnError) {
  LocalServer server;
  server.start();
  auto r = make(plain()).get(server.url("http", "/status/404"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body, "nope");
}

TEST(HttpClient, ErrorKinds) {
  LocalServer server;
  server.start();
  Options fast = plain();
  fast.timeout = std::chrono::milliseconds(100);
  Options small = plain();
  small.max_body_bytes = 100;
  struct Case {
    const char* name;
    Options options;
    std::string url;
    ErrorKind want;
  };
  // With a limit of 100 bytes, /big is refused by its announced 1000 and /big-chunked once the
  // data passes the limit, hence two different kinds. Options{} leaves plain http off, which is
  // reported as an invalid URL without a separate kind.
  const Case cases[] = {
      {"refused port", plain(), "http://127.0.0.1:1/", ErrorKind::Connect},
      {"time-out", fast, server.url("http", "/slow"), ErrorKind::Timeout},
      {"plain http refused", Options{}, server.url("http", "/echo"), ErrorKind::InvalidUrl},
      {"unparsable", plain(), "http://[::1/", ErrorKind::InvalidUrl},
      {"big with length", small, server.url("http", "/big"), ErrorKind::AnnouncedTooLarge},
      {"big chunked", small, server.url("http", "/big-chunked"), ErrorKind::TooLarge},
  };
  for (const auto& c : cases) {
    auto r = make(c.options).get(c.url);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, c.want) << c.name << ": " << r.error().message;
    EXPECT_FALSE(r.error().message.empty()) << c.name;
  }
}

TEST(HttpClient, RedirectsOffByDefaultAndCheckedAtEveryHop) {
  LocalServer server;
  server.start();
  // With no redirect check set, the 302 itself is the answer.
  auto off = make(plain()).get(server.url("http", "/hop1"));
  ASSERT_TRUE(off);
  EXPECT_EQ(off->status, 302);

  std::vector<std::string> seen;
  Options follow = plain();
  // The check is called with the absolute URL of each hop and decides by its result whether to
  // follow. It refers to `seen`, which must outlive the clients made from these options.
  follow.redirect = [&](std::string_view url) {
    seen.emplace_back(url);
    return true;
  };
  auto r = make(follow).get(server.url("http", "/hop1"));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->url, server.url("http", "/echo"));
  // The list holds the two targets but not the starting URL, which is not a redirect.
  EXPECT_EQ(seen,
            (std::vector<std::string>{server.url("http", "/hop2"), server.url("http", "/echo")}));

  Options second_refused = plain();
  // Accepts /hop2 and refuses /echo, so the failure shows that the check is asked again at the
  // second hop.
  second_refused.redirect = [&](std::string_view url) { return url.ends_with("/hop2"); };
  auto refused = make(second_refused).get(server.url("http", "/hop1"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::Redirect);

  Options one_hop = follow;
  // The check would allow both hops, but the chain needs two and the limit is one.
  one_hop.max_redirects = 1;
  auto too_many = make(one_hop).get(server.url("http", "/hop1"));
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error().kind, ErrorKind::Redirect);
}

TEST(HttpClient, RedirectsToListedHostsOverHttps) {
  auto check = web_redirects({"cdn.example.org", "img.example.com"}, false);
  struct Case {
    std::string url;
    bool want;
  };
  // The host must match a listed name as a whole, in any letter case and with any port. Text
  // before an @ is user info, so the fifth-from-plain look of a listed name in a query does not
  // help: there the host is evil.net.
  const Case cases[] = {
      {"https://cdn.example.org/a.png", true},
      {"https://IMG.example.com:8443/b", true},
      {"http://cdn.example.org/a.png", false},
      {"https://evil.example.org/a.png", false},
      {"https://cdn.example.org.evil.net/a.png", false},
      {"https://user@evil.net/?cdn.example.org", false},
      {"not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(check(c.url), c.want) << c.url;
}

TEST(HttpClient, ReusesOneConnection) {
  LocalServer server;
  server.start();
  auto client = make(plain());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(client.get(server.url("http", "/echo")));
  EXPECT_EQ(client.stats().requests, 5u);
  // All five requests have to go through one client object, since the connection is kept by the
  // client.
  EXPECT_EQ(client.stats().new_connections, 1u);
}

TEST(HttpClient, HttpsTrustsOnlyTheGivenRoot) {
  const auto& pki = test_pki();
  struct Case {
    const char* name;
    const TestCert* served;
    std::string ca;
    std::string cipher_list;
    bool want_ok;
  };
  // SECLEVEL=0 lets OpenSSL accept the SHA-1 signature but does not loosen the check of the chain:
  // the leaf of another root fails at either level.
  const Case cases[] = {
      {"sha256 leaf, own root", &pki.leaf_sha256, pki.root.cert_pem, "", true},
      {"leaf of another root", &pki.other_leaf, pki.root.cert_pem, "", false},
      {"sha1 leaf at default level", &pki.leaf_sha1, pki.root.cert_pem, "", false},
      {"sha1 leaf at level 0", &pki.leaf_sha1, pki.root.cert_pem, "DEFAULT:@SECLEVEL=0", true},
      {"another root at level 0", &pki.other_leaf, pki.root.cert_pem, "DEFAULT:@SECLEVEL=0", false},
  };
  for (const auto& c : cases) {
    // The certificate is fixed when the server is constructed, so each case needs its own server.
    LocalServer server(*c.served);
    server.start();
    Options o;
    o.ca_pem = c.ca;
    o.cipher_list = c.cipher_list;
    o.timeout = std::chrono::seconds(5);
    auto client = make(o);
    auto r = client.get(server.url("https", "/echo"));
    EXPECT_EQ(r.has_value(), c.want_ok) << c.name << (r ? "" : ": " + r.error().message);
    if (!r) {
      EXPECT_EQ(r.error().kind, ErrorKind::Tls) << c.name;
      continue;
    }
    // A second request must reuse the verified connection, so the count stays at 1.
    ASSERT_TRUE(client.get(server.url("https", "/echo")));
    EXPECT_EQ(client.stats().new_connections, 1u) << c.name;
  }
}

TEST(HttpClient, CaFileOption) {
  const auto& pki = test_pki();
  // The process id in the name keeps test processes that run at the same time out of each other's
  // directory.
  auto dir = std::filesystem::temp_directory_path() / ("vorn-ca-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  testing::write_text_file(dir / "root.pem", pki.root.cert_pem);
  LocalServer server(pki.leaf_sha256);
  server.start();
  Options o;
  o.ca_file = (dir / "root.pem").string();
  auto r = make(o).get(server.url("https", "/echo"));
  EXPECT_TRUE(r) << (r ? "" : r.error().message);
  std::filesystem::remove_all(dir);
}

using testing::EnvGuard;

TEST(HttpClient, NoProxyIgnoresEnvironmentProxies) {
  LocalServer server;
  server.start();
  // Port 1 is expected to have no listener, so a request that goes through this proxy fails.
  EnvGuard a("http_proxy", "http://127.0.0.1:1");
  EnvGuard b("no_proxy", nullptr);
  EnvGuard c("NO_PROXY", nullptr);
  // The control run: it has to fail, or the success below would not prove that no_proxy had any
  // effect.
  auto with_env = make(plain()).get(server.url("http", "/echo"));
  EXPECT_FALSE(with_env) << "the environment proxy was not used, so this test shows nothing";
  Options o = plain();
  o.no_proxy = true;
  auto r = make(o).get(server.url("http", "/echo"));
  EXPECT_TRUE(r) << (r ? "" : r.error().message);
}

}  // namespace
}  // namespace vorn::net
