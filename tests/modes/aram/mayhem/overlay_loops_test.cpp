#include "modes/aram/mayhem/overlay/loops.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <map>
#include <stop_token>

#include "logging/log.h"
#include "modes/aram/mayhem/overlay/readers.h"

namespace vorn::modes::aram::mayhem::overlay {
namespace {

using nlohmann::json;

// The client as the context loop sees it: a settable snapshot and scripted GETs.
class FakeContext final : public ContextSource {
 public:
  std::optional<ClientView> view;
  std::map<std::string, std::expected<json, std::string>> answers;
  std::vector<std::string> requests;
  std::optional<ClientView> snapshot() override { return view; }
  std::expected<json, std::string> get_json(std::string_view path) override {
    requests.emplace_back(path);
    auto it = answers.find(std::string(path));
    if (it == answers.end()) return std::unexpected(std::string("[http_status] LCU HTTP 404"));
    return it->second;
  }
  int waits = 0;  // the loop asked to wait for a snapshot
  bool wait_for_snapshot(std::stop_token stop) override {
    ++waits;
    return !stop.stop_requested();
  }
};

OverlayAugment augment(int i) {
  return {i, "a" + std::to_string(i), "Aug " + std::to_string(i), i % 5, 50.0 + i, 1.5};
}

class FakeStore final : public RecommendationSource {
 public:
  std::optional<std::vector<RankedChampion>> cached_ranking;
  Result<std::vector<RankedChampion>> refreshed_ranking = std::unexpected(std::string("offline"));
  std::map<std::string, std::vector<OverlayAugment>> cached_champions;
  std::map<std::string, Result<std::vector<OverlayAugment>>> refreshed_champions;
  std::vector<std::string> log;
  std::function<void()> on_refresh;  // runs inside each refresh, before it answers

  std::optional<RankedChampion> ranked_champion(std::int64_t id) override {
    if (!cached_ranking) return std::nullopt;
    for (const auto& c : *cached_ranking)
      if (c.champion_id == id) return c;
    return std::nullopt;
  }
  Result<std::vector<RankedChampion>> read_ranking() override {
    log.push_back("read ranking");
    if (!cached_ranking) return std::unexpected(std::string("missing"));
    return *cached_ranking;
  }
  Result<std::vector<RankedChampion>> refresh_ranking() override {
    log.push_back("refresh ranking");
    if (on_refresh) on_refresh();
    return refreshed_ranking;
  }
  Result<std::filesystem::path> champion_path(const std::string& key) override {
    if (key.empty() ||
        key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos)
      return std::unexpected(std::string("invalid champion key"));
    return std::filesystem::path("champion-" + key + ".json");
  }
  Result<std::vector<OverlayAugment>> read_champion(const std::filesystem::path& file) override {
    log.push_back("read " + file.string());
    std::string key = file.stem().string().substr(9);
    auto it = cached_champions.find(key);
    if (it == cached_champions.end()) return std::unexpected(std::string("missing"));
    return it->second;
  }
  Result<std::vector<OverlayAugment>> refresh_champion(const std::string& key) override {
    log.push_back("refresh " + key);
    if (on_refresh) on_refresh();
    auto it = refreshed_champions.find(key);
    if (it == refreshed_champions.end()) return std::unexpected(std::string("offline"));
    return it->second;
  }
};

class CaptureSink final : public logging::Sink {
 public:
  std::vector<std::string> lines;
  void log(logging::Level, std::string_view target, std::string_view message) override {
    lines.push_back(std::string(target) + ": " + std::string(message));
  }
};

json champ_select(std::int64_t champion) {
  return {{"localPlayerCellId", 2},
          {"myTeam", json::array({{{"cellId", 1}, {"championId", 99}},
                                  {{"cellId", 2}, {"championId", champion}}})}};
}

ClientView view(std::string phase, std::optional<std::int64_t> queue = std::nullopt,
                std::optional<json> cs = std::nullopt) {
  return ClientView{std::move(phase), queue,
                    cs ? std::make_shared<const json>(std::move(*cs)) : nullptr};
}

// One context loop and hotkey loop over fakes, with every show, hide and task
// start recorded in order.
struct Loops {
  std::shared_ptr<MayhemOverlayState> state = std::make_shared<MayhemOverlayState>();
  std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
  FakeContext* context = nullptr;
  platform::FakeKeyState* key = nullptr;
  util::ManualClock clock;
  std::vector<std::string> actions;
  std::vector<MayhemOverlayPayload> shown;
  std::vector<std::pair<std::int64_t, std::optional<RankedChampion>>> tasks;
  std::unique_ptr<ContextLoop> loop;
  std::unique_ptr<HotkeyLoop> hotkey;

  Loops() {
    store->cached_ranking =
        std::vector<RankedChampion>{{103, "ahri", "阿狸"}, {7, "leblanc", "乐芙兰"}};
    auto ctx = std::make_unique<FakeContext>();
    context = ctx.get();
    auto k = std::make_unique<platform::FakeKeyState>();
    key = k.get();
    OverlayActions a;
    a.show = [this](MayhemOverlayPayload p) {
      actions.push_back("show " + std::to_string(p.champion_id) + (p.loading ? " loading" : ""));
      shown.push_back(std::move(p));
    };
    a.hide = [this] { actions.push_back("hide"); };
    a.start_task = [this](std::int64_t c, std::optional<RankedChampion> e) {
      actions.push_back("task " + std::to_string(c));
      tasks.emplace_back(c, std::move(e));
    };
    loop = std::make_unique<ContextLoop>(state, std::move(ctx), store, clock, a);
    hotkey = std::make_unique<HotkeyLoop>(state, store, std::move(k), a);
  }
  void pass(ClientView v) {
    context->view = std::move(v);
    loop->pass();
  }
  void key_to(bool held) {
    key->set(held);
    hotkey->poll();
  }
  std::vector<std::string> take() { return std::exchange(actions, {}); }
};

TEST(ContextLoop, ChampSelectTracksThenGameStartShowsWhileHeld) {
  Loops t;
  t.pass(view("ChampSelect", 2400, champ_select(0)));  // no champion yet
  EXPECT_TRUE(t.take().empty());                       // nothing was shown, so nothing to hide
  t.pass(view("ChampSelect", 2400, champ_select(103)));
  EXPECT_EQ(t.take(), (std::vector<std::string>{"task 103"}));
  ASSERT_EQ(t.tasks.size(), 1u);
  EXPECT_EQ(t.tasks[0].second->key, "ahri");
  // Key pressed in champion select: nothing shown, but the state remembers it.
  t.key_to(true);
  EXPECT_TRUE(t.take().empty());
  EXPECT_TRUE(t.state->hotkey_held);
  // GameStart with the key still down: shown in that pass, with no request.
  t.pass(view("GameStart"));
  EXPECT_EQ(t.take(), (std::vector<std::string>{"show 103 loading"}));
  EXPECT_EQ(t.shown.back().champion_name, "阿狸");
  EXPECT_TRUE(t.context->requests.empty());
  t.pass(view("InProgress"));
  EXPECT_TRUE(t.take().empty());
  t.key_to(false);
  EXPECT_EQ(t.take(), (std::vector<std::string>{"hide"}));
}

// An idle program (no client, another queue) does not read the keyboard at all.
TEST(HotkeyLoop, ReadsTheKeyOnlyWhileAChampionOrAGameIsTracked) {
  Loops t;
  t.key_to(true);
  t.pass(view("ChampSelect", 450, champ_select(103)));
  t.key_to(true);
  EXPECT_EQ(t.key->reads(), 0);
  EXPECT_FALSE(t.state->hotkey_held);
  t.pass(view("ChampSelect", 2400, champ_select(103)));
  t.key_to(true);
  EXPECT_EQ(t.key->reads(), 1);
  EXPECT_TRUE(t.state->hotkey_held);
  // Leaving the tracked select lets go of the key: the next game starts with it up.
  t.pass(view("None"));
  t.key_to(true);
  EXPECT_EQ(t.key->reads(), 1);
  EXPECT_FALSE(t.state->hotkey_held);
}

// Idle, the hotkey loop blocks instead of waking 60 times a second; the context loop's
// tracking wakes it, a key still taken as held is let go by one more poll first, and stop
// ends the wait.
TEST(HotkeyLoop, WaitsWhileIdleUntilAChampionIsTracked) {
  using namespace std::chrono_literals;
  Loops t;
  std::stop_source stop;
  auto wait = [&] {
    return std::async(std::launch::async,
                      [&] { return t.hotkey->wait_while_idle(stop.get_token()); });
  };
  auto idle = wait();
  EXPECT_EQ(idle.wait_for(50ms), std::future_status::timeout);
  t.pass(view("ChampSelect", 2400, champ_select(103)));
  ASSERT_EQ(idle.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(idle.get());
  EXPECT_TRUE(t.hotkey->wait_while_idle(stop.get_token()));  // tracked: no wait

  t.key_to(true);
  t.pass(view("None"));
  EXPECT_TRUE(t.hotkey->wait_while_idle(stop.get_token()));  // the key is let go first
  t.hotkey->poll();
  EXPECT_FALSE(t.state->hotkey_held);
  auto stopped = wait();
  stop.request_stop();
  ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(stopped.get());
}

// Only a pass that found no snapshot has reset everything there is to reset, so only
// then may the loop sleep until the runtime stores one.
TEST(ContextLoop, WaitsForASnapshotOnlyAfterAPassWithout) {
  struct Case {
    const char* name;
    std::optional<ClientView> view;
    int waits;
  };
  const Case cases[] = {
      {"no snapshot", std::nullopt, 1},
      {"lobby", view("Lobby"), 0},
      {"Mayhem champion select", view("ChampSelect", 2400, champ_select(103)), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loops t;
    t.context->view = c.view;
    t.loop->pass();
    std::stop_source stop;
    EXPECT_TRUE(t.loop->wait_while_idle(stop.get_token()));
    EXPECT_EQ(t.context->waits, c.waits);
    stop.request_stop();
    EXPECT_FALSE(t.loop->wait_while_idle(stop.get_token()));
  }
}

TEST(ContextLoop, TheClientGoingAwayHidesTheOverlayBeforeTheLoopWaits) {
  Loops t;
  t.pass(view("ChampSelect", 2400, champ_select(103)));
  t.key_to(true);
  t.pass(view("InProgress"));
  EXPECT_EQ(t.take(), (std::vector<std::string>{"task 103", "show 103 loading"}));
  t.context->view.reset();
  t.loop->pass();
  EXPECT_EQ(t.take(), (std::vector<std::string>{"hide"}));
  EXPECT_FALSE(t.state->active);
  EXPECT_EQ(t.state->champion_id, 0);
  std::stop_source stop;
  EXPECT_TRUE(t.loop->wait_while_idle(stop.get_token()));
  EXPECT_EQ(t.context->waits, 1);
}

TEST(ContextLoop, ChampionSwapClearsThePayloadAndStartsANewTask) {
  Loops t;
  t.pass(view("ChampSelect", 2400, champ_select(103)));
  t.state->last_payload = MayhemOverlayPayload{103, "ahri", "阿狸", false, "", {}};
  t.pass(view("ChampSelect", 2400, champ_select(7)));
  EXPECT_FALSE(t.state->last_payload);
  EXPECT_EQ(t.state->champion_id, 7);
  ASSERT_EQ(t.tasks.size(), 2u);
  EXPECT_EQ(t.tasks[1].first, 7);
}

TEST(ContextLoop, StandardAramIsNeverTracked) {
  Loops t;
  t.key_to(true);
  t.pass(view("ChampSelect", 450, champ_select(103)));
  t.pass(view("InProgress"));
  t.clock.advance(std::chrono::seconds(3));
  t.pass(view("InProgress"));
  EXPECT_TRUE(t.tasks.empty());
  EXPECT_TRUE(t.shown.empty());
  EXPECT_EQ(t.state->champion_id, 0);
}

TEST(ContextLoop, ProbeInGameEveryTwoSecondsUntilQueueAndChampion) {
  Loops t;
  t.context->answers["/lol-gameflow/v1/session"] =
      json{{"gameData",
            {{"queue", {{"id", 2400}}},
             {"teamOne", json::array({{{"summonerId", 5}, {"championId", 1}}})},
             {"teamTwo", json::array({{{"summonerId", 9}, {"championId", 103}}})}}}};
  // The program starts during a game: the first pass probes at once.
  t.pass(view("InProgress"));
  // The current summoner fails (404): the probe ends without values.
  EXPECT_EQ(t.context->requests, (std::vector<std::string>{"/lol-gameflow/v1/session",
                                                           "/lol-summoner/v1/current-summoner"}));
  EXPECT_EQ(t.state->champion_id, 0);
  t.clock.advance(std::chrono::milliseconds(1999));
  t.pass(view("InProgress"));
  EXPECT_EQ(t.context->requests.size(), 2u);
  t.context->answers["/lol-summoner/v1/current-summoner"] = json{{"summonerId", 9}};
  t.clock.advance(std::chrono::milliseconds(1));
  t.pass(view("InProgress"));
  EXPECT_EQ(t.context->requests.size(), 4u);
  EXPECT_EQ(t.state->champion_id, 103);
  EXPECT_TRUE(t.state->active);
  ASSERT_EQ(t.tasks.size(), 1u);
  // Both known: no further requests.
  t.clock.advance(std::chrono::seconds(10));
  t.pass(view("InProgress"));
  EXPECT_EQ(t.context->requests.size(), 4u);
}

TEST(ContextLoop, ProbeFailureLogsOnceAtDebugAndKeepsValues) {
  auto sink = std::make_shared<CaptureSink>();
  logging::set_sink(sink);
  logging::set_max_level(logging::Level::Debug);
  Loops t;
  t.pass(view("InProgress"));
  logging::set_sink(nullptr);
  logging::set_max_level(logging::Level::Off);
  ASSERT_EQ(sink->lines.size(), 1u);
  EXPECT_EQ(sink->lines[0],
            "VORN: mayhem overlay context probe failed: [http_status] LCU HTTP 404");
}

TEST(ContextLoop, OtherQueueProbedForTheWholeGame) {
  Loops t;
  t.context->answers["/lol-gameflow/v1/session"] = json{{"gameData", {{"queue", {{"id", 450}}}}}};
  for (int i = 0; i < 3; ++i) {
    t.pass(view("InProgress"));
    t.clock.advance(std::chrono::seconds(2));
  }
  // The current summoner is never asked for another queue.
  EXPECT_EQ(t.context->requests, (std::vector<std::string>(3, "/lol-gameflow/v1/session")));
}

TEST(ContextLoop, ClientGoneClearsAndHides) {
  Loops t;
  t.pass(view("ChampSelect", 2400, champ_select(103)));
  t.pass(view("InProgress"));
  EXPECT_TRUE(t.state->active);
  t.key_to(true);
  t.take();
  t.context->view.reset();
  t.loop->pass();
  EXPECT_EQ(t.take(), (std::vector<std::string>{"hide"}));
  EXPECT_FALSE(t.state->active);
  EXPECT_EQ(t.state->champion_id, 0);
}

// A hide goes out only after a show: hiding the overlay that is hidden already would post
// to the UI thread four times a second for nothing.
TEST(OverlayLoops, HideOnlyAfterAShow) {
  Loops t;
  for (int i = 0; i < 3; ++i) t.pass(view("None"));
  t.pass(view("ChampSelect", 2400, champ_select(103)));
  t.key_to(true);
  t.key_to(false);
  EXPECT_EQ(t.take(), (std::vector<std::string>{"task 103"}));
  // Shown in the game, hidden on key up, and then not hidden again.
  t.pass(view("InProgress"));
  t.key_to(true);
  t.key_to(false);
  t.pass(view("InProgress"));
  t.pass(view("None"));
  t.pass(view("None"));
  EXPECT_EQ(t.take(), (std::vector<std::string>{"show 103 loading", "hide"}));
  // Shown, then the game ends with the key still down: one hide, from the context pass.
  t.pass(view("ChampSelect", 2400, champ_select(103)));
  t.pass(view("GameStart"));
  t.key_to(true);
  t.pass(view("None"));
  t.pass(view("None"));
  t.key_to(false);
  EXPECT_EQ(t.take(), (std::vector<std::string>{"task 103", "show 103 loading", "hide"}));
}

TEST(ContextLoop, KeyHeldInGameShowsStoredPayloadWithoutRequest) {
  Loops t;
  t.pass(view("ChampSelect", 2400, champ_select(103)));
  t.pass(view("InProgress"));
  t.state->last_payload = MayhemOverlayPayload{103, "ahri", "阿狸", false, "", {augment(1)}};
  t.take();
  t.key_to(true);
  EXPECT_EQ(t.take(), (std::vector<std::string>{"show 103"}));
  EXPECT_EQ(t.shown.back().augments.size(), 1u);
  t.key_to(true);  // unchanged: no lock, no show
  EXPECT_TRUE(t.take().empty());
}

TEST(Readers, ChampSelectChampion) {
  struct Case {
    const char* name;
    json session;
    std::int64_t want;
  } cases[] = {
      {"own cell", champ_select(103), 103},
      {"myTeam not an array", {{"localPlayerCellId", 2}, {"myTeam", {{"cellId", 2}}}}, 0},
      {"id as text",
       {{"localPlayerCellId", 2},
        {"myTeam", json::array({{{"cellId", 2}, {"championId", "103"}}})}},
       0},
      {"cell missing matches no entry",
       {{"myTeam", json::array({{{"cellId", 0}, {"championId", 5}}})}},
       0},
      {"id beyond 64 bits",
       {{"localPlayerCellId", 2},
        {"myTeam", json::array({{{"cellId", 2}, {"championId", 18446744073709551615ull}}})}},
       0},
      {"first matching entry",
       {{"localPlayerCellId", 1},
        {"myTeam",
         json::array({{{"cellId", 1}, {"championId", 4}}, {{"cellId", 1}, {"championId", 5}}})}},
       4},
      {"not an object", json::array(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(champ_select_champion(c.session), c.want) << c.name;
}

TEST(Readers, GameChampion) {
  json both = {{"gameData",
                {{"teamOne", json::array({{{"summonerId", 1}, {"championId", 10}}})},
                 {"teamTwo", json::array({{{"summonerId", 2}, {"championId", 20}}})}}}};
  struct Case {
    const char* name;
    json session;
    std::int64_t summoner;
    std::int64_t want;
  } cases[] = {
      {"team one", both, 1, 10},
      {"team two", both, 2, 20},
      {"nobody", both, 3, 0},
      {"no gameData", json::object(), 1, 0},
      {"team one not an array",
       {{"gameData",
         {{"teamOne", "x"}, {"teamTwo", json::array({{{"summonerId", 1}, {"championId", 7}}})}}}},
       1,
       7},
      {"champion 0",
       {{"gameData", {{"teamOne", json::array({{{"summonerId", 1}, {"championId", 0}}})}}}},
       1,
       0},
  };
  for (const auto& c : cases) EXPECT_EQ(game_champion(c.session, c.summoner), c.want) << c.name;
}

// --- the recommendation task -------------------------------------------------

struct TaskRun {
  Loops t;
  std::vector<MayhemOverlayPayload> shown;
  void run(std::int64_t champion) {
    auto entry = t.store->ranked_champion(champion);
    recommendation_task(t.store, t.state, champion, entry,
                        [this](MayhemOverlayPayload p) { shown.push_back(std::move(p)); });
  }
  void track(std::int64_t champion, bool active, bool held) {
    t.state->champion_id = champion;
    t.state->active = active;
    t.state->hotkey_held = held;
  }
};

TEST(RecommendationTask, CachedRecordGivesItsFirst24AndShowsWhileHeld) {
  TaskRun r;
  std::vector<OverlayAugment> thirty;
  for (int i = 1; i <= 30; ++i) thirty.push_back(augment(i));
  r.t.store->cached_champions["ahri"] = thirty;
  r.track(103, true, true);
  r.run(103);
  ASSERT_EQ(r.shown.size(), 1u);
  EXPECT_EQ(r.shown[0].augments.size(), 24u);
  EXPECT_EQ(r.shown[0].augments.back().id, 24);
  EXPECT_EQ(r.shown[0].champion_key, "ahri");
  EXPECT_FALSE(r.shown[0].loading);
  ASSERT_TRUE(r.t.state->last_payload);
  EXPECT_EQ(r.t.store->log, (std::vector<std::string>{"read ranking", "read champion-ahri.json"}));
}

TEST(RecommendationTask, EmptyCachedRecordIsRefreshedAndNotShownWhenKeyUp) {
  TaskRun r;
  r.t.store->cached_champions["ahri"] = {};
  r.t.store->refreshed_champions["ahri"] = std::vector<OverlayAugment>{};
  r.track(103, true, false);
  r.run(103);
  EXPECT_TRUE(r.shown.empty());
  ASSERT_TRUE(r.t.state->last_payload);
  EXPECT_TRUE(r.t.state->last_payload->augments.empty());  // the refreshed list, even empty
  EXPECT_EQ(r.t.state->last_payload->message, "");
  EXPECT_EQ(r.t.store->log.back(), "refresh ahri");
}

TEST(RecommendationTask, ItsShowIsHiddenWhenTheGameEnds) {
  TaskRun r;
  r.t.store->cached_champions["ahri"] = {augment(1)};
  r.track(103, true, true);
  r.run(103);
  ASSERT_EQ(r.shown.size(), 1u);
  r.t.pass(view("None"));
  r.t.pass(view("None"));
  EXPECT_EQ(r.t.take(), (std::vector<std::string>{"hide"}));
}

TEST(RecommendationTask, FailureStoresTheFailurePayloadAndLogs) {
  auto sink = std::make_shared<CaptureSink>();
  logging::set_sink(sink);
  logging::set_max_level(logging::Level::Debug);
  TaskRun r;
  r.t.store->cached_ranking.reset();  // no cached ranking: refreshed, without the champion
  r.t.store->refreshed_ranking = std::vector<RankedChampion>{{1, "annie", "安妮"}};
  r.track(103, true, true);
  r.run(103);
  logging::set_sink(nullptr);
  logging::set_max_level(logging::Level::Off);
  ASSERT_EQ(r.shown.size(), 1u);
  EXPECT_EQ(r.shown[0].message, "推荐数据暂时不可用");
  EXPECT_TRUE(r.shown[0].augments.empty());
  EXPECT_FALSE(r.shown[0].loading);
  EXPECT_EQ(sink->lines, (std::vector<std::string>{
                             "VORN: mayhem overlay recommendation failed: current champion is not "
                             "in the recommendation catalog"}));
}

TEST(RecommendationTask, InvalidRankingKeyFailsWithoutTouchingFiles) {
  TaskRun r;
  r.t.store->cached_ranking = std::vector<RankedChampion>{{103, "../x", "阿狸"}};
  r.track(103, true, true);
  r.run(103);
  ASSERT_EQ(r.shown.size(), 1u);
  EXPECT_EQ(r.shown[0].message, "推荐数据暂时不可用");
  EXPECT_EQ(r.shown[0].champion_key, "../x");  // the loop's entry, as the failure payload says
  EXPECT_EQ(r.t.store->log, (std::vector<std::string>{"read ranking"}));
}

TEST(RecommendationTask, ChampionChangedMidTaskDropsResultAndSkipsFetches) {
  TaskRun r;
  r.t.store->refreshed_champions["ahri"] = std::vector<OverlayAugment>{augment(1)};
  r.track(103, true, true);
  // The swap happens while the ranking is read: the champion fetch never starts.
  r.t.store->on_refresh = [&] { r.t.state->champion_id = 7; };
  r.run(103);  // no cached champion file: would refresh, but...
  EXPECT_TRUE(r.shown.empty());
  EXPECT_FALSE(r.t.state->last_payload);
  // The refresh ran (the champion was current then) and its result was dropped.
  EXPECT_EQ(r.t.store->log.back(), "refresh ahri");

  TaskRun skip;
  skip.track(7, true, true);  // already another champion
  skip.run(103);
  EXPECT_EQ(skip.t.store->log,
            (std::vector<std::string>{"read ranking", "read champion-ahri.json"}));
  EXPECT_TRUE(skip.shown.empty());
}

TEST(StillWanted, ShowIsDroppedAfterRelease) {
  MayhemOverlayState s;
  s.champion_id = 103;
  s.active = true;
  s.hotkey_held = true;
  MayhemOverlayPayload p;
  p.champion_id = 103;
  EXPECT_TRUE(still_wanted(s, p));
  s.hotkey_held = false;
  EXPECT_FALSE(still_wanted(s, p));
  s.hotkey_held = true;
  s.champion_id = 7;
  EXPECT_FALSE(still_wanted(s, p));
  s.champion_id = 103;
  s.active = false;
  EXPECT_FALSE(still_wanted(s, p));
}

}  // namespace
}  // namespace vorn::modes::aram::mayhem::overlay
