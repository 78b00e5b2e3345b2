// The rune page writer against the fake League client: which page it finds,
// the bodies it sends byte for byte, its failures, and two writes at once.
#include "lcu/loadouts/rune_page_writer.h"

#include <gtest/gtest.h>

#include <future>

#include "fake_client_fixture.h"

namespace vorn::lcu::loadouts {
namespace {

// 5008 appears twice on purpose: the writer must send the list as it is, without removing repeats
// or sorting. kPerksText is the same list as it appears in a body, so change both together.
const std::vector<std::int64_t> kPerks = {8112, 8139, 8138, 8135, 8226, 8210, 5008, 5008, 5001};
constexpr const char* kPerksText = "[8112,8139,8138,8135,8226,8210,5008,5008,5001]";

// The prefix is what an existing page is searched by, and the full name is what gets written.
// Passing kClassicPagePrefix gives the same runes for the other mode's page.
RunePage ahri_page(std::string_view prefix = kRiftPagePrefix) {
  return RunePage{std::string(prefix), std::string(prefix) + " · 阿狸", 8100, 8200, kPerks};
}

// The body for a new page, with members in alphabetical order as the JSON library writes them. The
// body of a replacing PUT is made from it by putting an "id" after "current".
std::string body_without_id(std::string_view name) {
  return std::string(R"({"current":true,"name":")") + std::string(name) +
         R"(","primaryStyleId":8100,"selectedPerkIds":)" + kPerksText + R"(,"subStyleId":8200})";
}

class RunePageWriter : public FakeClientTest {
 protected:
  // Each page number the tests expect to be replaced has its own PUT route. The POST answers with
  // 77, a number no listed page has, so a 77 sent to currentpage can only come from that answer.
  RunePageWriter() {
    fake.set_raw_route("PUT", "/lol-perks/v1/currentpage", 204, "");
    fake.set_raw_route("POST", "/lol-perks/v1/pages", 200, R"({"id":77,"name":"x"})");
    for (const char* id : {"51", "52", "60"})
      fake.set_raw_route("PUT", std::string("/lol-perks/v1/pages/") + id, 200, "{}");
    connect();
  }
};

TEST_F(RunePageWriter, FindsTheFirstPageOfItsPrefixWithAnIntegerId) {
  struct Case {
    const char* name;
    std::string pages;
    std::string prefix;
    std::string want_write;  // "PUT /lol-perks/v1/pages/51" or "POST /lol-perks/v1/pages"
    std::string want_current;
  };
  // A page matches when its name starts with the exact prefix, including case and leading
  // characters, and its id is an integer. "VORN · 峡谷" with nothing after it matches; the ids "51"
  // and 5.0 do not count. An unusable match does not end the search: the next match is taken, and
  // a page is created only when none is left.
  const Case cases[] = {
      {"two rift pages: the first",
       R"([{"id":50,"name":"Mine"},{"id":51,"name":"VORN · 峡谷 · 阿狸"},{"id":52,"name":"VORN · 峡谷 · 盖伦"}])",
       std::string(kRiftPagePrefix), "PUT /lol-perks/v1/pages/51", "51"},
      {"id as text skipped, the next match taken",
       R"([{"id":"51","name":"VORN · 峡谷 · 阿狸"},{"id":60,"name":"VORN · 峡谷"}])",
       std::string(kRiftPagePrefix), "PUT /lol-perks/v1/pages/60", "60"},
      {"id as text and no other match: created",
       R"([{"id":"51","name":"VORN · 峡谷 · 阿狸"},{"id":5.0,"name":"VORN · 峡谷 · 阿狸"}])",
       std::string(kRiftPagePrefix), "POST /lol-perks/v1/pages", "77"},
      {"lower-case or space in front: no match",
       R"([{"id":51,"name":"vorn · 峡谷 · 阿狸"},{"id":52,"name":" VORN · 峡谷 · 阿狸"}])",
       std::string(kRiftPagePrefix), "POST /lol-perks/v1/pages", "77"},
      {"classic write leaves the rift page",
       R"([{"id":51,"name":"VORN · 峡谷 · 阿狸"},{"id":52,"name":"VORN · 经典 · 阿狸"}])",
       std::string(kClassicPagePrefix), "PUT /lol-perks/v1/pages/52", "52"},
      {"rift write leaves the classic page",
       R"([{"id":52,"name":"VORN · 经典 · 阿狸"},{"id":51,"name":"VORN · 峡谷 · 阿狸"}])",
       std::string(kRiftPagePrefix), "PUT /lol-perks/v1/pages/51", "51"},
      {"no pages", "[]", std::string(kRiftPagePrefix), "POST /lol-perks/v1/pages", "77"},
  };
  for (const auto& c : cases) {
    fake.set_raw_route("GET", "/lol-perks/v1/pages", 200, c.pages);
    fake.clear_requests();
    const RunePage page = ahri_page(c.prefix);
    // On success the writer returns the page's name, which the apply command shows as its label.
    EXPECT_EQ(write_rune_page(client(), page), page.name) << c.name;
    auto sent = writes();
    ASSERT_EQ(sent.size(), 2u) << c.name;
    EXPECT_EQ(sent[0].method + " " + sent[0].path, c.want_write) << c.name;
    std::string want_body = body_without_id(page.name);
    // The first 15 characters of the body are {"current":true, so substr(15) starts at the comma
    // before "name". With id 51 the result begins {"current":true,"id":51,"name":
    if (sent[0].method == "PUT")
      want_body = R"({"current":true,"id":)" + c.want_current + want_body.substr(15);
    EXPECT_EQ(sent[0].body, want_body) << c.name;
    EXPECT_EQ(sent[1].method + " " + sent[1].path, "PUT /lol-perks/v1/currentpage") << c.name;
    // The page made current is the replaced one, or the 77 from the POST answer when it was
    // created.
    EXPECT_EQ(sent[1].body, c.want_current) << c.name;
  }
}

TEST_F(RunePageWriter, FailuresNameTheirStepAndKeepWhatWasWritten) {
  struct Case {
    const char* name;
    // Keyed by method and path. A case lists the page list it needs and the one answer that fails;
    // the remaining steps use the defaults set at the top of the loop.
    nlohmann::json routes;
    std::string want_error;
    std::vector<std::string> want_writes;
  };
  const std::string pages_with_51 = R"([{"id":51,"name":"VORN · 峡谷 · 阿狸"}])";
  // The expected writes show how far each failure gets. Nothing is undone: when making the page
  // current fails, the PUT that replaced page 51 has already happened. Failed writes carry the
  // name of their step in front, while a failed read gives the client's text alone. A created page
  // whose answer has no id stops before currentpage, since there is no number to send.
  const Case cases[] = {
      {"pages not an array",
       {{"GET /lol-perks/v1/pages", {{"status", 200}, {"raw", R"({"id":51})"}}}},
       "[invalid_response] invalid type: map, expected a sequence",
       {}},
      {"pages request fails",
       {{"GET /lol-perks/v1/pages", {{"status", 500}, {"raw", ""}}}},
       "[http_status] LCU HTTP 500",
       {}},
      {"replace fails",
       {{"GET /lol-perks/v1/pages", {{"status", 200}, {"raw", pages_with_51}}},
        {"PUT /lol-perks/v1/pages/51", {{"status", 500}, {"raw", "{}"}}}},
       "符文页更新失败：[http_status] LCU HTTP 500",
       {"PUT /lol-perks/v1/pages/51"}},
      {"create fails",
       {{"GET /lol-perks/v1/pages", {{"status", 200}, {"raw", "[]"}}},
        {"POST /lol-perks/v1/pages", {{"status", 400}, {"raw", "{}"}}}},
       "符文页创建失败：[http_status] LCU HTTP 400",
       {"POST /lol-perks/v1/pages"}},
      {"created without id",
       {{"GET /lol-perks/v1/pages", {{"status", 200}, {"raw", "[]"}}},
        {"POST /lol-perks/v1/pages", {{"status", 200}, {"raw", R"({"name":"x"})"}}}},
       "客户端未返回新符文页编号",
       {"POST /lol-perks/v1/pages"}},
      {"created with an empty answer",
       {{"GET /lol-perks/v1/pages", {{"status", 200}, {"raw", "[]"}}},
        {"POST /lol-perks/v1/pages", {{"status", 200}, {"raw", ""}}}},
       "客户端未返回新符文页编号",
       {"POST /lol-perks/v1/pages"}},
      {"make current fails",
       {{"GET /lol-perks/v1/pages", {{"status", 200}, {"raw", pages_with_51}}},
        {"PUT /lol-perks/v1/currentpage", {{"status", 500}, {"raw", ""}}}},
       "设为当前符文页失败：[http_status] LCU HTTP 500",
       {"PUT /lol-perks/v1/pages/51", "PUT /lol-perks/v1/currentpage"}},
  };
  for (const auto& c : cases) {
    // Routes set by one case stay for the next, so the writing routes are restored each time. The
    // page list needs no reset, because each case sets its own.
    fake.set_raw_route("PUT", "/lol-perks/v1/currentpage", 204, "");
    fake.set_raw_route("PUT", "/lol-perks/v1/pages/51", 200, "{}");
    fake.set_raw_route("POST", "/lol-perks/v1/pages", 200, R"({"id":77})");
    fake.set_routes(c.routes);
    fake.clear_requests();
    EXPECT_EQ(write_rune_page(client(), ahri_page()), std::unexpected(c.want_error)) << c.name;
    std::vector<std::string> sent;
    for (auto& r : writes()) sent.push_back(r.method + " " + r.path);
    EXPECT_EQ(sent, c.want_writes) << c.name;
  }
}

// Two writes at once: the second reads the pages only after the first made
// its page current, so it never creates a second page beside the first.
TEST_F(RunePageWriter, TwoWritesAtOnceRunOneAfterTheOther) {
  // The delay keeps the first write waiting on its page list while the second starts, so a writer
  // without a guard would log two GETs in a row.
  fake.set_answer("GET", "/lol-perks/v1/pages", {{"status", 200}, {"raw", "[]"}, {"delayMs", 150}});
  auto first =
      std::async(std::launch::async, [&] { return write_rune_page(client(), ahri_page()); });
  auto second =
      std::async(std::launch::async, [&] { return write_rune_page(client(), ahri_page()); });
  EXPECT_TRUE(first.get());
  EXPECT_TRUE(second.get());
  // The fake answers "[]" to both reads, so the second write posts as well. The test pins the
  // order: the second GET comes only after the first write's last PUT.
  EXPECT_EQ(request_lines(), (std::vector<std::string>{
                                 "GET /lol-perks/v1/pages", "POST /lol-perks/v1/pages",
                                 "PUT /lol-perks/v1/currentpage", "GET /lol-perks/v1/pages",
                                 "POST /lol-perks/v1/pages", "PUT /lol-perks/v1/currentpage"}));
}

}  // namespace
}  // namespace vorn::lcu::loadouts
