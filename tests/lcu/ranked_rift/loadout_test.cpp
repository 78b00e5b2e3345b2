/*
 * Checks how the loadout reply is assembled from the champion-select snapshot, the caller's
 * arguments and the cached build files, and how a champion id is turned into the key those files
 * are named by. The loadout fixture stores builds on disk and puts a snapshot into the runtime,
 * then each case asks for a reply and compares chosen keys. The statistics site is an error value
 * throughout, so a build can come only from the cache. The key test walks through the sources in
 * turn: the given key, the summary file, then the running client.
 */
#include "lcu/ranked_rift/loadout.h"

#include <gtest/gtest.h>

#include "lcu/ranked_rift/champion_key.h"
#include "lcu/ranked_rift/ranked_fixtures.h"
#include "support/build_paths.h"
#include "support/fake_lcu.h"
#include "support/files.h"
#include "support/test_app.h"

namespace vorn::lcu::ranked_rift {
namespace {

using nlohmann::json;
// Equal to the updatedAt of the stored build record, so the cached files count as fresh while the
// clock stays near this time.
constexpr std::int64_t kNow = 1'750'000'000'000;

// Places `me` in cell 2 behind another player with champion 7, so code that took the first team
// member instead of matching localPlayerCellId would report 7.
json session(json me) {
  me["cellId"] = 2;
  return {{"localPlayerCellId", 2},
          {"myTeam", json::array({{{"cellId", 1}, {"championId", 7}}, me})}};
}

// Each test gets its own instance, with a new folder, clock and runtime, so a file deleted or a
// clock moved in one test does not reach the other.
struct RankedLoadout : ::testing::Test {
  testing::TempDir dir;
  util::ManualClock clock{kNow};
  state::LcuState lcu{std::make_shared<testing::ChildProcessList>()};  // never connected
  runtime::LcuRuntime runtime;

  RankedLoadout() {
    // Fresh builds of ahri on two lanes, so no site is asked.
    std::filesystem::create_directories(dir.path() / "ranked-rift");
    // One record serves all three lanes; only the file name decides which lane finds it. Jungle
    // has no file, and the case that previews it has no champion to look up.
    for (const char* slug : {"mid", "support", "top"})
      testing::write_text(
          dir.path() / "ranked-rift" / ("build-ahri-" + std::string(slug) + ".json"),
          vorn::testing::ranked_fixture("build-ahri-mid.json"));
  }
  // The site base holds an error instead of an address, so needing the site ends in exactly this
  // text, which the failure test below looks for in the reply.
  RankedCall call() {
    StatsSite site;
    site.base =
        std::unexpected(std::string("statistics site not configured (VORN_STATS_SITE_URL)"));
    return RankedCall{dir.path(), clock, std::move(site)};
  }
  // Replaces the whole snapshot. Without a value the phase is still ChampSelect but there is no
  // session, which differs from having no snapshot.
  void in_champ_select(std::optional<json> champ_select) {
    runtime.write([&](runtime::RuntimeData& d) {
      runtime::RuntimeSnapshot s;
      s.phase = "ChampSelect";
      if (champ_select) s.champ_select = std::make_shared<const json>(std::move(*champ_select));
      d.snapshot = std::move(s);
    });
  }
  json reply(LoadoutArgs args) {
    return json::parse(get_ranked_rift_loadout(call(), lcu, runtime, args));
  }
};

TEST_F(RankedLoadout, ChampionLaneAndApplyState) {
  // One second after the record's time: updatedAt must still come back as kNow, which shows that
  // it is the record's time and not the time of the call.
  clock.set_wall_ms(kNow + 1000);
  const json ahri = {{"championId", 103}, {"assignedPosition", "utility"}};
  struct Case {
    const char* name;
    std::optional<json> champ_select;  // nullopt: no snapshot at all
    LoadoutArgs args;
    json want;  // the keys to compare
  };
  // These texts are compared exactly. Without a live champion the reply gives not_in_select, even
  // when a lane is assigned. A requested champion other than the live one, such as 22 against 103,
  // gives preview. A live champion without a lane gives wait_lane.
  const std::string wait_lane = "等待客户端分配上路、打野、中路、下路或辅助";
  const std::string not_in_select = "进入选人阶段后才能一键应用";
  const std::string preview = "当前是预览英雄；切回客户端已选英雄后可应用";
  // The arguments are champion id, champion key and preview lane, in that order. `detected` is
  // true only when the id comes from the client, so passing the same 103 makes it false while
  // applying stays possible. Lane texts are judged after trimming: "  " falls through to
  // selectedPosition, but "NONE" is not blank and so hides it. Previewing another champion also
  // drops the client's lane, which is why 22 shows MIDDLE and not UTILITY.
  const Case cases[] = {
      {"no client, no arguments",
       std::nullopt,
       {},
       {{"phase", "None"},
        {"championId", 0},
        {"liveChampionId", 0},
        {"detected", false},
        {"assignedPosition", nullptr},
        {"previewPosition", "MIDDLE"},
        {"canApply", false},
        {"lockReason", not_in_select},
        {"updatedAt", 0},
        {"error", nullptr}}},
      {"no client, preview jug",
       std::nullopt,
       {std::nullopt, std::nullopt, "jug"},
       {{"previewPosition", "JUNGLE"}, {"championId", 0}}},
      {"live 103 on utility",
       session(ahri),
       {},
       {{"phase", "ChampSelect"},
        {"championId", 103},
        {"liveChampionId", 103},
        {"detected", true},
        {"assignedPosition", "UTILITY"},
        {"previewPosition", "UTILITY"},
        {"canApply", true},
        {"lockReason", nullptr},
        {"error", nullptr},
        {"updatedAt", kNow}}},
      {"client lane wins over the preview",
       session(ahri),
       {std::nullopt, std::nullopt, "top"},
       {{"previewPosition", "UTILITY"}}},
      {"same champion given",
       session(ahri),
       {103, "ahri", std::nullopt},
       {{"detected", false}, {"canApply", true}, {"championId", 103}}},
      {"no lane from the client",
       session({{"championId", 103}, {"assignedPosition", " "}, {"selectedPosition", ""}}),
       {std::nullopt, std::nullopt, "top"},
       {{"assignedPosition", nullptr},
        {"previewPosition", "TOP"},
        {"canApply", false},
        {"lockReason", wait_lane}}},
      {"blank assigned falls through to selected",
       session({{"championId", 103}, {"assignedPosition", "  "}, {"selectedPosition", "mid"}}),
       {},
       {{"assignedPosition", "MIDDLE"}, {"canApply", true}}},
      {"a non-lane assigned text hides selected",
       session({{"championId", 103}, {"assignedPosition", "NONE"}, {"selectedPosition", "mid"}}),
       {},
       {{"assignedPosition", nullptr}, {"canApply", false}, {"lockReason", wait_lane}}},
      {"previewed champion",
       session(ahri),
       {22, std::nullopt, std::nullopt},
       {{"championId", 22},
        {"detected", false},
        {"previewPosition", "MIDDLE"},
        {"canApply", false},
        {"lockReason", preview}}},
      {"championId 0 and -5 count as not given",
       session(ahri),
       {-5, std::nullopt, std::nullopt},
       {{"championId", 103}, {"detected", true}}},
      {"no champion chosen yet",
       session({{"championId", 0}, {"assignedPosition", "mid"}}),
       {},
       {{"championId", 0},
        {"liveChampionId", 0},
        {"lockReason", not_in_select},
        {"runeBuilds", json::array()},
        {"error", nullptr}}},
      {"no champion-select session",
       std::optional<json>(json(nullptr)),
       {103, "ahri", std::nullopt},
       {{"liveChampionId", 0}, {"lockReason", not_in_select}, {"error", nullptr}}},
      {"local cell not in the team",
       json{{"localPlayerCellId", 9},
            {"myTeam", json::array({{{"cellId", 1}, {"championId", 7}}})}},
       {},
       {{"liveChampionId", 0}}},
  };
  for (const auto& c : cases) {
    // The runtime is shared by all cases, so the snapshot of the previous one must go before a
    // case that expects none.
    runtime.write([](runtime::RuntimeData& d) { d.snapshot.reset(); });
    // A JSON null in the table stands for a snapshot without a session, while nullopt leaves the
    // runtime with no snapshot.
    if (c.champ_select) in_champ_select(c.champ_select->is_null() ? std::nullopt : c.champ_select);
    LoadoutArgs args = c.args;
    // The champion's build comes from the cache files by its given key.
    if (!args.champion_key && (args.champion_id.value_or(0) > 0 || c.champ_select)) {
      args.champion_key = "ahri";
    }
    const json got = reply(args);
    for (const auto& [key, want] : c.want.items())
      EXPECT_EQ(got[key], want) << c.name << ": " << key;
  }
}

TEST_F(RankedLoadout, ReplyKeysInOrderAndFailuresInError) {
  in_champ_select(session({{"championId", 103}, {"assignedPosition", "mid"}}));
  const json ok = reply({std::nullopt, "ahri", std::nullopt});
  // Parsed again with the order-keeping type, because plain json sorts its keys and would hide the
  // order in which the reply was written.
  const auto ordered = nlohmann::ordered_json::parse(
      get_ranked_rift_loadout(call(), lcu, runtime, {std::nullopt, "ahri", std::nullopt}));
  std::vector<std::string> keys;
  for (const auto& [k, _] : ordered.items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{
                "phase", "championId", "liveChampionId", "detected", "assignedPosition",
                "previewPosition", "canApply", "lockReason", "patch", "runeBuilds", "spellBuilds",
                "skillOrder", "itemBuild", "summary", "updatedAt", "stale", "error"}));
  EXPECT_EQ(ok["patch"], "15.12");
  EXPECT_EQ(ok["runeBuilds"].size(), 2u);

  // canApply stays true while the build fails (an old file, the site not configured).
  clock.set_wall_ms(kNow + 21'600'000);
  // With the mid file gone nothing is cached for the assigned lane, so the call has to turn to the
  // site and gets its configuration error.
  std::filesystem::remove(dir.path() / "ranked-rift/build-ahri-mid.json");
  const json failed = reply({std::nullopt, "ahri", std::nullopt});
  // Whether a build can be applied follows from the champion-select state alone; the failed lookup
  // shows up only in the error and in empty lists.
  EXPECT_EQ(failed["canApply"], true);
  EXPECT_EQ(failed["error"],
            "推荐数据请求失败：statistics site not configured (VORN_STATS_SITE_URL)");
  EXPECT_EQ(failed["runeBuilds"], json::array());
  // Without any key: the one champion text.
  const json unknown = reply({});
  EXPECT_EQ(unknown["error"], std::string(kChampionUnknown));
}

TEST(RankedChampionKey, GivenKeySummaryAndClient) {
  testing::TrustTestRoot trust;
  testing::TempDir dir;
  testing::FakeLcu fake;
  testing::TestApp t;
  auto lcu = std::make_shared<state::LcuState>(std::make_shared<testing::ChildProcessList>());
  // Retries run without waiting, so that the test spends no real time between them.
  lcu->set_retry_sleep([](auto) {});
  auto summary = [&](const json& doc) {
    testing::write_text(dir.path() / "champion-summary-zh_cn.json", doc.dump());
  };
  // The only client path the test serves and counts; the case with id 62 is answered from the
  // summary file.
  const std::string path = "/lol-game-data/assets/v1/champions/103.json";
  struct Case {
    const char* name;
    std::optional<json> summary_doc;  // nullopt: no file
    std::optional<std::string> given;
    std::int64_t id;
    std::optional<json> client_doc;  // nullopt: not asked / no answer set
    bool connected;
    std::optional<std::string> want;  // nullopt: the one error text
    bool client_asked;
  };
  const json ahri = {{"id", 103}, {"alias", "Ahri"}};
  // A given key is trimmed and lowercased, and monkeyking becomes wukong. The key ends up in a
  // file name such as build-ahri-mid.json, so one with slashes, dots, dashes or spaces is ignored
  // and the id is used instead. In the summary only the first entry with the id counts: if it has
  // no alias, or a null one, the client is asked even if a later entry or the `key` member would
  // do. A client answer with another id is refused, one without an id is accepted.
  const Case cases[] = {
      {"given MonkeyKing", std::nullopt, "  MonkeyKing ", 103, std::nullopt, false, "wukong",
       false},
      {"bad given key, id 0", ahri, "a-b", 0, std::nullopt, true, std::nullopt, false},
      {"path-like keys dropped", json::array({ahri}), "../x", 103, std::nullopt, false, "ahri",
       false},
      {"a/b dropped", json::array({ahri}), "a/b", 103, std::nullopt, false, "ahri", false},
      {"A b dropped", json::array({ahri}), "A b", 103, std::nullopt, false, "ahri", false},
      {"first element decides", json::array({{{"id", 103}}, ahri}), std::nullopt, 103,
       json{{"id", 103}, {"alias", "Ahri"}}, true, "ahri", true},
      {"alias null hides key", json::array({{{"id", 103}, {"alias", nullptr}, {"key", "Ahri"}}}),
       std::nullopt, 103, json{{"alias", "Ahri"}}, true, "ahri", true},
      {"alias MonkeyKing", json::array({{{"id", 62}, {"alias", "MonkeyKing"}}}), std::nullopt, 62,
       std::nullopt, false, "wukong", false},
      {"no file, no client", std::nullopt, std::nullopt, 103, std::nullopt, false, std::nullopt,
       false},
      {"client id differs", std::nullopt, std::nullopt, 103, json{{"id", 104}, {"alias", "Ahri"}},
       true, std::nullopt, true},
      {"client key when no alias", std::nullopt, std::nullopt, 103, json{{"key", "Ahri"}}, true,
       "ahri", true},
  };
  for (const auto& c : cases) {
    // Clears the file left by the previous case; removing a missing file is no error.
    std::filesystem::remove(dir.path() / "champion-summary-zh_cn.json");
    if (c.summary_doc) summary(*c.summary_doc);
    fake.clear_requests();
    if (c.client_doc) fake.set_route("GET", path, 200, *c.client_doc);
    // The shared state stays connected once a round has succeeded, so cases without a client need
    // a new one.
    auto l = c.connected
                 ? lcu
                 : std::make_shared<state::LcuState>(std::make_shared<testing::ChildProcessList>());
    if (c.connected) {
      ASSERT_TRUE(state::status_round(t.app, *lcu).connected);
    }
    auto got = resolve_champion_key(dir.path(), *l, c.id, c.given);
    // The placeholder makes a failed lookup show as a plain mismatch with the case name, without
    // reading a value that is not there.
    if (c.want) {
      EXPECT_EQ(got.value_or("<error>"), *c.want) << c.name;
    } else {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error(), kChampionUnknown) << c.name;
    }
    // Asks only whether a request was made, so the number of tries does not matter.
    EXPECT_EQ(fake.count("GET", path) > 0, c.client_asked) << c.name;
  }
}

}  // namespace
}  // namespace vorn::lcu::ranked_rift
