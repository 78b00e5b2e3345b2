#include "lcu/client.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <functional>
#include <stop_token>
#include <thread>

#include <fstream>

#include "lcu/root_ca.h"
#include "support/build_paths.h"
#include "support/fake_lcu.h"

namespace vorn::lcu::client {
namespace {

using error::LcuError;
using testing::FakeLcu;
using testing::FakeLcuOptions;
using testing::TrustTestRoot;

TEST(LcuClientText, Base64) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {{"", ""},
                        {"r", "cg=="},
                        {"ri", "cmk="},
                        {"riot:", "cmlvdDo="},
                        {"riot:abc", "cmlvdDphYmM="},
                        {"\xFF\xFE\xFD", "//79"}};
  for (const auto& c : cases) EXPECT_EQ(base64(c.in), c.want) << c.in;
}

TEST(LcuClientText, ErrorTexts) {
  struct Case {
    LcuError error;
    std::string want;
  };
  const Case cases[] = {
      {LcuError::disconnected(), "[disconnected] LCU is not connected"},
      {LcuError::timeout("slow"), "[timeout] LCU request timed out: slow"},
      {LcuError::transport("reset"), "[transport] LCU request failed: reset"},
      {LcuError::http_status(404), "[http_status] LCU HTTP 404"},
      {LcuError::invalid_response("bad"), "[invalid_response] bad"},
      {LcuError::cancelled(), "[cancelled] operation cancelled"},
      {LcuError::external_source("cdn"), "[external_source] cdn"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.text(), c.want);
  EXPECT_EQ(LcuError::from_http_error({net::ErrorKind::Timeout, "t"}).kind(),
            LcuError::Kind::Timeout);
  EXPECT_EQ(LcuError::from_http_error({net::ErrorKind::Connect, "c"}).kind(),
            LcuError::Kind::Transport);
}

TEST(LcuClientText, BuiltInRootIsThePublishedOne) {
  std::ifstream in(vorn::testing::source_dir() / "resources" / "lcu-root-ca.pem");
  std::string file(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(embedded_root_ca(), file);
  BIO* bio = BIO_new_mem_buf(file.data(), static_cast<int>(file.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  ASSERT_NE(cert, nullptr);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  X509_digest(cert, EVP_sha256(), md, &len);
  std::string hex;
  for (unsigned i = 0; i < len; ++i) {
    char b[4];
    std::snprintf(b, sizeof b, i ? ":%02X" : "%02X", md[i]);
    hex += b;
  }
  EXPECT_EQ(hex,
            "CA:8C:9D:32:5B:4C:DC:46:4C:6C:94:A5:85:C8:5E:91:EC:23:D4:0B:A5:BF:3A:E2:82:2B:95:1A:"
            "4A:50:4E:A3");
  X509_free(cert);
  BIO_free(bio);
}

// A client for `fake` whose retry pause is recorded instead of slept.
struct Harness {
  std::vector<std::chrono::milliseconds> sleeps;
  LcuClient make(std::uint16_t port, const std::string& token, std::uint64_t timeout = 5) {
    return LcuClient::create(port, token, timeout, [this](auto d) { sleeps.push_back(d); }).value();
  }
};

class LcuClientFake : public ::testing::Test {
 protected:
  TrustTestRoot trust;
  FakeLcu fake;
  Harness h;
};

TEST_F(LcuClientFake, AnswersByStatusAndBody) {
  auto c = h.make(fake.port(), fake.token());
  fake.set_raw_route("GET", "/empty", 204, "");
  fake.set_raw_route("POST", "/empty", 204, "");
  fake.set_raw_route("PUT", "/empty", 204, "");
  fake.set_raw_route("PATCH", "/empty", 204, "");
  fake.set_raw_route("POST", "/blank", 200, " \r\n\t ");
  fake.set_raw_route("PUT", "/text", 200, "accepted");
  fake.set_raw_route("GET", "/garbage", 200, "{\"a\":");
  fake.set_route("GET", "/moved", 300, nlohmann::json::object());
  fake.set_route("PUT", "/missing", 404, nlohmann::json::object());

  auto summoner = c.current_summoner();
  ASSERT_TRUE(summoner) << summoner.error().text();
  EXPECT_EQ(summoner->value("gameName", ""), "Fake Player");
  EXPECT_EQ(c.get_json("/empty").error().kind(), LcuError::Kind::InvalidResponse);
  EXPECT_EQ(c.get_json("/garbage").error().kind(), LcuError::Kind::InvalidResponse);
  auto posted = c.post_json("/empty", {{"a", 1}});
  ASSERT_TRUE(posted) << posted.error().text();
  EXPECT_EQ(*posted, nullptr);
  auto patched = c.patch_json("/empty", {{"a", 1}});
  ASSERT_TRUE(patched) << patched.error().text();
  EXPECT_EQ(*patched, nullptr);
  EXPECT_TRUE(c.put_json("/empty", {{"a", 1}}));
  EXPECT_TRUE(c.post("/empty"));
  auto blank = c.request(net::Method::Post, "/blank", std::nullopt);
  ASSERT_TRUE(blank) << blank.error().text();
  EXPECT_EQ(*blank, nullptr);
  EXPECT_EQ(c.put_json("/text", {{"a", 1}}).error().kind(), LcuError::Kind::InvalidResponse);
  EXPECT_EQ(c.get_json("/moved").error().text(), "[http_status] LCU HTTP 300");
  EXPECT_EQ(c.get_json("/nowhere").error().text(), "[http_status] LCU HTTP 404");
  EXPECT_EQ(c.put_json("/missing", {}).error().text(), "[http_status] LCU HTTP 404");
  EXPECT_EQ(c.post("/nowhere").error().text(), "[http_status] LCU HTTP 404");
  EXPECT_TRUE(h.sleeps.empty()) << "statuses are never retried";
  EXPECT_EQ(fake.count("GET", "/nowhere"), 1u);

  auto log = fake.requests();
  auto put = std::find_if(log.begin(), log.end(),
                          [](auto& r) { return r.method == "PUT" && r.path == "/empty"; });
  ASSERT_NE(put, log.end());
  EXPECT_EQ(put->body, R"({"a":1})");
  EXPECT_TRUE(put->authorized);
}

TEST_F(LcuClientFake, QueryReachesTheServer) {
  auto c = h.make(fake.port(), fake.token());
  fake.set_route("GET", "/lol-summoner/v1/summoners", 200, {{"ok", true}});
  ASSERT_TRUE(c.get_json("/lol-summoner/v1/summoners", {{"name", "a b#c\xC3\xA9"}}));
  auto log = fake.requests();
  EXPECT_EQ(log.back().query, "name=a b#c\xC3\xA9");
  fake.set_route(
      "GET", "/lol-match-history/v1/products/lol/current-summoner/matches?begIndex=0&endIndex=9",
      200, {{"page", 1}});
  auto paged = c.get_json("/lol-match-history/v1/products/lol/current-summoner/matches",
                          {{"endIndex", "9"}, {"begIndex", "0"}});
  ASSERT_TRUE(paged) << paged.error().text();
  EXPECT_EQ((*paged)["page"], 1);
}

TEST_F(LcuClientFake, WrongTokenIsAnHttpStatusAndNeverShown) {
  auto c = h.make(fake.port(), "wrong-token-77");
  auto r = c.current_summoner();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "[http_status] LCU HTTP 401");
  EXPECT_FALSE(fake.requests().back().authorized);
  // An empty token still makes a valid header: "riot:" alone.
  auto empty = h.make(fake.port(), "");
  EXPECT_EQ(empty.current_summoner().error().text(), "[http_status] LCU HTTP 401");
}

TEST_F(LcuClientFake, ReusesItsConnection) {
  auto c = h.make(fake.port(), fake.token());
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(c.get_json("/lol-gameflow/v1/gameflow-phase"));
  EXPECT_EQ(c.stats().new_connections, 1u);
}

TEST_F(LcuClientFake, TimeOutRetriesOnce) {
  auto c = h.make(fake.port(), fake.token(), 1);
  fake.set_raw_route("GET", "/slow", 200, "{}", 1500);
  auto r = c.get_json("/slow");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), LcuError::Kind::Timeout);
  EXPECT_TRUE(r.error().text().starts_with("[timeout] LCU request timed out: "))
      << r.error().text();
  EXPECT_EQ(h.sleeps, std::vector<std::chrono::milliseconds>{kRetryDelay});
  EXPECT_EQ(fake.count("GET", "/slow"), 2u);
}

// A 2xx answer whose body cannot be read is InvalidResponse and not sent
// again; a status outside 200-299 keeps its code whatever becomes of its body.
TEST_F(LcuClientFake, AnswersWhoseBodyCannotBeRead) {
  auto c = h.make(fake.port(), fake.token(), 1);
  const std::string body = R"({"summoner":"a long enough answer"})";
  auto route = [&](int status, const char* how) {
    return nlohmann::json{{"status", status}, {"raw", body}, {how, 4}};
  };
  for (const char* method : {"GET", "POST", "PUT"}) {
    fake.set_answer(method, "/cut", route(200, "cutAfterBytes"));
    fake.set_answer(method, "/error-cut", route(500, "cutAfterBytes"));
    fake.set_answer(method, "/redirect-cut", route(302, "cutAfterBytes"));
  }
  fake.set_answer("GET", "/stall", route(200, "stallAfterBytes"));
  fake.set_answer("GET", "/error-stall", route(404, "stallAfterBytes"));
  struct Case {
    const char* name;
    std::function<std::optional<LcuError>()> run;
    std::string want;  // the whole text, or its start when it ends in ' '
  };
  auto err = [](auto r) -> std::optional<LcuError> {
    if (r) return std::nullopt;
    return r.error();
  };
  const Case cases[] = {
      {"GET cut", [&] { return err(c.get_json("/cut")); }, "[invalid_response] "},
      {"GET stalled", [&] { return err(c.get_json("/stall")); }, "[invalid_response] "},
      {"GET 500 cut", [&] { return err(c.get_json("/error-cut")); }, "[http_status] LCU HTTP 500"},
      {"GET 404 stalled", [&] { return err(c.get_json("/error-stall")); },
       "[http_status] LCU HTTP 404"},
      {"GET 302 cut", [&] { return err(c.get_json("/redirect-cut")); },
       "[http_status] LCU HTTP 302"},
      {"PUT cut",
       [&] {
         return err(c.put_json("/cut", {{"a", 1}}));
       },
       "[invalid_response] "},
      {"PUT 500 cut",
       [&] {
         return err(c.put_json("/error-cut", {{"a", 1}}));
       },
       "[http_status] LCU HTTP 500"},
      {"POST 302 cut", [&] { return err(c.post("/redirect-cut")); }, "[http_status] LCU HTTP 302"},
  };
  for (const auto& k : cases) {
    auto e = k.run();
    ASSERT_TRUE(e) << k.name;
    if (k.want.ends_with(' ')) {
      EXPECT_TRUE(e->text().starts_with(k.want)) << k.name << ": " << e->text();
    } else {
      EXPECT_EQ(e->text(), k.want) << k.name;
    }
  }
  // POST does not read a 2xx body, so a cut one is still a success.
  EXPECT_TRUE(c.post("/cut"));
  EXPECT_TRUE(h.sleeps.empty()) << "an answer that arrived is never sent again";
  EXPECT_EQ(fake.count("GET", "/cut"), 1u);
  EXPECT_EQ(fake.count("GET", "/stall"), 1u);
}

TEST(LcuClient, StopEndsTransfersAsCancelled) {
  TrustTestRoot trust;
  FakeLcu fake;
  fake.set_raw_route("GET", "/slow", 200, "{}", 5000);
  std::stop_source stop;
  auto c = LcuClient::create(fake.port(), fake.token(), 30, {}, stop.get_token()).value();
  // Stops once the request is on the fake, so a slow start on a busy machine cannot stop it
  // before it was sent.
  std::jthread stopper([&] {
    for (int i = 0; i < 500 && fake.count("GET", "/slow") == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop.request_stop();
  });
  auto r = c.get_json("/slow");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "[cancelled] operation cancelled");
  EXPECT_EQ(fake.count("GET", "/slow"), 1u);
}

TEST(LcuClient, RetryRule) {
  TrustTestRoot trust;
  Harness h;
  auto refused = h.make(testing::free_port(), "tok-secret");
  auto r = refused.get_json("/lol-gameflow/v1/gameflow-phase");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with("[transport] LCU request failed: ")) << r.error().text();
  EXPECT_EQ(r.error().text().find("tok-secret"), std::string::npos);
  EXPECT_EQ(h.sleeps.size(), 1u);
  h.sleeps.clear();
  EXPECT_EQ(refused.get_json("/bad path").error().kind(), LcuError::Kind::Transport);
  EXPECT_TRUE(h.sleeps.empty()) << "an address that cannot be parsed is not retried";
  h.sleeps.clear();
  EXPECT_FALSE(refused.post("/x"));
  EXPECT_TRUE(h.sleeps.empty()) << "only GET retries";
}

TEST(LcuClient, TrustsOnlyThePinnedRoot) {
  const auto& pki = testing::test_pki();
  struct Case {
    const char* name;
    const testing::TestCert* served;
    bool trust_test_root;
    bool want_ok;
  };
  const Case cases[] = {
      {"sha256 leaf", &pki.leaf_sha256, true, true},
      {"sha1 leaf", &pki.leaf_sha1, true, true},
      {"leaf of another root", &pki.other_leaf, true, false},
      {"built-in root only", &pki.leaf_sha256, false, false},
  };
  for (const auto& c : cases) {
    std::optional<TrustTestRoot> trust;
    if (c.trust_test_root) trust.emplace();
    FakeLcu fake(FakeLcuOptions{.region = std::nullopt, .cert = c.served});
    Harness h;
    auto r = h.make(fake.port(), fake.token()).current_summoner();
    EXPECT_EQ(r.has_value(), c.want_ok) << c.name << (r ? "" : ": " + r.error().text());
    if (!r) {
      EXPECT_EQ(r.error().kind(), LcuError::Kind::Transport) << c.name;
    }
  }
  // The level-0 cipher list belongs to this handle only: a default client
  // trusting the same root refuses the SHA-1 signed certificate.
  FakeLcu sha1(FakeLcuOptions{.region = std::nullopt, .cert = &pki.leaf_sha1});
  net::Options o;
  o.ca_pem = pki.root.cert_pem;
  auto plain = net::HttpClient::create(o).value().get(
      "https://127.0.0.1:" + std::to_string(sha1.port()) + "/lol-gameflow/v1/gameflow-phase");
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().kind, net::ErrorKind::Tls);
}

TEST(LcuClient, UnreadableRootFileFailsTheBuild) {
  TrustTestRoot trust("/nonexistent/root.pem");
  auto c = LcuClient::create(1, "t", 5);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), "cannot read the LCU root certificate file");
}

}  // namespace
}  // namespace vorn::lcu::client
