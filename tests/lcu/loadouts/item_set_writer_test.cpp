// The item-set writer: the document goes back whole with the one set
// replaced, bodies byte for byte from the fake client's request log; the
// refusals that write nothing; two writes at once.
#include "lcu/loadouts/item_set_writer.h"

#include <gtest/gtest.h>

#include <future>

#include "fake_client_fixture.h"

namespace vorn::lcu::loadouts {
namespace {

// The number in this path is the summonerId the fake client reports (98123456, as in ok_summoner
// below). The writer builds the path from that answer, so a test that changes the id also needs
// routes under the changed path.
constexpr const char* kSetsPath = "/lol-item-sets/v1/item-sets/98123456/sets";
const std::vector<std::int64_t> kStarter = {1055, 2003};
const std::vector<std::int64_t> kCore = {6672, 3031};

// Three lists go in and two blocks come out: the empty middle list is there so that a body equal
// to kNewSet also shows that no empty block was sent.
nlohmann::json two_blocks() {
  const BlockList lists[] = {{"起始装备", kStarter}, {"鞋子选择", {}}, {"核心装备", kCore}};
  return item_set_blocks(lists);
}

// The set the writer appends for champion 103 with two_blocks(), as sent.
const std::string kNewSet =
    R"({"associatedChampions":[103],"associatedMaps":[11],"blocks":[)"
    R"({"hideIfSummonerSpell":"","items":[{"count":1,"id":"1055"},{"count":1,"id":"2003"}],)"
    R"("showIfSummonerSpell":"","type":"起始装备"},)"
    R"({"hideIfSummonerSpell":"","items":[{"count":1,"id":"6672"},{"count":1,"id":"3031"}],)"
    R"("showIfSummonerSpell":"","type":"核心装备"}],)"
    R"("map":"any","mode":"any","preferredItemSlots":[],"sortrank":0,"startedFrom":"blank",)"
    R"("title":"VORN · 阿狸","type":"custom","uid":"quor-rift-103"})";

class ItemSetWriter : public FakeClientTest {
 protected:
  ItemSetWriter() {
    // The time has odd milliseconds, so a timestamp rounded to whole seconds would show in the
    // compared bodies. The PUT below answers 201 with an empty body, which the writer has to take
    // as success.
    t.clock.set_wall_ms(1'765'000'000'123);
    fake.set_raw_route("PUT", kSetsPath, 201, "");
    connect();
  }
  // Only the champion varies: it sets associatedChampions and the number in the uid, while title
  // and blocks stay the same.
  Result<void> write(std::int64_t champion = 103) {
    return write_item_set(*lcu, champion, "VORN · 阿狸", rift_item_set_uid(champion), two_blocks(),
                          t.clock);
  }
};

// Entries with the writer's own uid are dropped, the others keep their order and the new set goes
// last: six entries come in, two are dropped, and five go out. quor-rift-1030 stays, so the uid
// must be compared whole and not by its front. The bare 7 and the entry without uid must pass
// through too.
TEST_F(ItemSetWriter, ReplacesItsSetsAndSendsTheRestBackWhole) {
  // Foreign sets with members and numbers of every kind, two sets of our uid
  // (one written by the other item command), no "timestamp".
  fake.set_raw_route(
      "GET", kSetsPath, 200,
      R"({"accountId":9,"itemSets":[{"uid":"quor-rift-103","title":"old"},)"
      R"({"uid":"user-1","title":"Mine","z":{"b":[1.5,-0.0,1e2],"a":9223372036854775808},"sortrank":-3},)"
      R"(7,{"title":"no uid"},{"uid":"quor-rift-103","title":"ranked"},{"uid":"quor-rift-1030"}]})");
  ASSERT_TRUE(write());
  auto sent = writes();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, kSetsPath);
  // Values survive, but the spelling is the JSON library's: object members come out sorted by name
  // and 1e2 becomes 100.0. 9223372036854775808 is 2^63, which fits an unsigned 64-bit integer and
  // so keeps its digits.
  EXPECT_EQ(
      sent[0].body,
      R"({"accountId":9,"itemSets":[)"
      R"({"sortrank":-3,"title":"Mine","uid":"user-1","z":{"a":9223372036854775808,"b":[1.5,-0.0,100.0]}},)"
      R"(7,{"title":"no uid"},{"uid":"quor-rift-1030"},)" +
          kNewSet + R"(],"timestamp":1765000000123})");
  EXPECT_EQ(request_lines(), (std::vector<std::string>{"GET /lol-summoner/v1/current-summoner",
                                                       std::string("GET ") + kSetsPath,
                                                       std::string("PUT ") + kSetsPath}));
}

TEST_F(ItemSetWriter, TimestampIsReplaced) {
  fake.set_raw_route("GET", kSetsPath, 200, R"({"itemSets":[],"timestamp":5})");
  ASSERT_TRUE(write());
  EXPECT_EQ(writes().at(0).body, R"({"itemSets":[)" + kNewSet + R"(],"timestamp":1765000000123})");
}

TEST_F(ItemSetWriter, RefusalsWriteNothing) {
  struct Case {
    const char* name;
    std::string summoner;
    std::string document;
    // Compared as a prefix, because the "not JSON" case ends in parser text that the test does not
    // pin.
    std::string want_error;
  };
  const std::string ok_summoner = R"({"summonerId":98123456})";
  const std::string bad_doc = "客户端装备页结构无效";
  const std::string no_id = "无法读取当前召唤师编号";
  // An integer outside 64 bits would be parsed as a floating-point number and go back rounded, so
  // the whole document is refused: 18446744073709551616 is 2^64, and -9223372036854775809 is one
  // below the signed minimum. The summoner cases carry a valid document, so only the id can cause
  // their refusal. An id of 2^63 is refused because it does not fit a signed 64-bit integer.
  const Case cases[] = {
      {"no itemSets", ok_summoner, R"({"timestamp":1})", bad_doc},
      {"itemSets an object", ok_summoner, R"({"itemSets":{"a":1}})", bad_doc},
      {"document an array", ok_summoner, R"([{"itemSets":[]}])", bad_doc},
      {"integer beyond 64 bits", ok_summoner,
       R"({"itemSets":[{"uid":"x","n":18446744073709551616}]})", bad_doc},
      {"negative integer beyond 64 bits", ok_summoner,
       R"({"itemSets":[],"n":-9223372036854775809})", bad_doc},
      {"not JSON", ok_summoner, R"({"itemSets":[)", "[invalid_response] "},
      {"summonerId missing", R"({"puuid":"p"})", R"({"itemSets":[]})", no_id},
      {"summonerId a fraction", R"({"summonerId":5.5})", R"({"itemSets":[]})", no_id},
      {"summonerId a text", R"({"summonerId":"5"})", R"({"itemSets":[]})", no_id},
      {"summonerId 2^63", R"({"summonerId":9223372036854775808})", R"({"itemSets":[]})", no_id},
      {"summoner not an object", "[1]", R"({"itemSets":[]})", no_id},
  };
  for (const auto& c : cases) {
    fake.set_raw_route("GET", "/lol-summoner/v1/current-summoner", 200, c.summoner);
    fake.set_raw_route("GET", kSetsPath, 200, c.document);
    fake.clear_requests();
    auto r = write();
    // This has to be an ASSERT: the error may be read only when the result holds no value.
    ASSERT_FALSE(r) << c.name;
    EXPECT_TRUE(r.error().starts_with(c.want_error)) << c.name << ": " << r.error();
    EXPECT_TRUE(writes().empty()) << c.name;
  }
}

// Zero is a valid id and goes into the path like another number. The steps are then made to fail
// from the last to the first, since an earlier failure hides the later ones. Only the PUT failure
// gets the writer's own words in front; both reads pass the client's text on unchanged.
TEST_F(ItemSetWriter, SummonerIdZeroIsUsedAndRequestFailuresAreTheClientText) {
  fake.set_raw_route("GET", "/lol-summoner/v1/current-summoner", 200, R"({"summonerId":0})");
  fake.set_raw_route("GET", "/lol-item-sets/v1/item-sets/0/sets", 200, R"({"itemSets":[]})");
  fake.set_raw_route("PUT", "/lol-item-sets/v1/item-sets/0/sets", 500, "");
  EXPECT_EQ(write(), std::unexpected(std::string("装备页写入失败：[http_status] LCU HTTP 500")));
  EXPECT_EQ(writes().at(0).path, "/lol-item-sets/v1/item-sets/0/sets");

  fake.set_raw_route("GET", "/lol-item-sets/v1/item-sets/0/sets", 404, "");
  EXPECT_EQ(write(), std::unexpected(std::string("[http_status] LCU HTTP 404")));
  fake.set_raw_route("GET", "/lol-summoner/v1/current-summoner", 503, "");
  EXPECT_EQ(write(), std::unexpected(std::string("[http_status] LCU HTTP 503")));
}

TEST_F(ItemSetWriter, NoClientIsTheDisconnectedText) {
  // This state is separate from the fixture's connected one and is never connected, so the other
  // arguments can be arbitrary.
  state::LcuState none(std::make_shared<platform::FakeProcessList>());
  EXPECT_EQ(write_item_set(none, 103, "t", "u", nlohmann::json::array(), t.clock),
            std::unexpected(std::string("[disconnected] LCU is not connected")));
}

// Two champions written at once: the second reads the document only after the
// first wrote it back (with the fake's fixed answer, the log order shows it).
TEST_F(ItemSetWriter, TwoWritesAtOnceRunOneAfterTheOther) {
  // The delay holds the first write between its read and its PUT. Without it, two unguarded writes
  // could finish in the right order by luck; with it, an overlapping second GET would land before
  // the first PUT.
  fake.set_answer("GET", kSetsPath,
                  {{"status", 200}, {"raw", R"({"itemSets":[]})"}, {"delayMs", 150}});
  auto first = std::async(std::launch::async, [&] { return write(103); });
  auto second = std::async(std::launch::async, [&] { return write(266); });
  EXPECT_TRUE(first.get());
  EXPECT_TRUE(second.get());
  const std::string get = std::string("GET ") + kSetsPath, put = std::string("PUT ") + kSetsPath;
  // Either champion may go first. The lines carry no champion, so the expected log is the same
  // both ways.
  EXPECT_EQ(request_lines(),
            (std::vector<std::string>{"GET /lol-summoner/v1/current-summoner", get, put,
                                      "GET /lol-summoner/v1/current-summoner", get, put}));
}

TEST(ItemSetBlocks, EmptyListsAreLeftOutAndTheRestKeepOrder) {
  // The repeated 3 must give two items of count 1, not one item of count 2.
  const std::vector<std::int64_t> a = {1}, b = {}, c = {3, 3};
  const BlockList lists[] = {{"x", a}, {"y", b}, {"z", c}};
  EXPECT_EQ(
      item_set_blocks(lists).dump(),
      R"([{"hideIfSummonerSpell":"","items":[{"count":1,"id":"1"}],"showIfSummonerSpell":"","type":"x"},)"
      R"({"hideIfSummonerSpell":"","items":[{"count":1,"id":"3"},{"count":1,"id":"3"}],"showIfSummonerSpell":"","type":"z"}])");
  EXPECT_EQ(rift_item_set_uid(-4), "quor-rift--4");
}

}  // namespace
}  // namespace vorn::lcu::loadouts
