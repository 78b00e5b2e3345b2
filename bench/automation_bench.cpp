// The champion-select automation against the fake League client: one
// automation pass that answers a ready check (a new client per pass, as the
// loop builds one, a GET and a POST) and one bench-swap round (the kept
// client, one swap POST the fake refuses, so every round tries again).
#include <benchmark/benchmark.h>

#include "lcu/automation.h"
#include "lcu/config.h"
#include "lcu_fixture.h"
#include "modes/aram/shared/bench_swap.h"

namespace vorn {
namespace {

// Both loops are handed only the app, so the config and swap state must be managed by it before a
// pass runs. The base has already registered the connection state and filled the process table,
// which lets the status round here find the fake.
struct Fixture : bench::LcuFixture {
  std::shared_ptr<lcu::config::ConfigState> config =
      lcu::config::ConfigState::load(t.dir.path() / "data");
  std::shared_ptr<modes::aram::shared::bench_swap::MayhemSwapState> swap =
      modes::aram::shared::bench_swap::MayhemSwapState::create();

  Fixture() {
    t.states.manage(config);
    t.states.manage(swap);
    (void)lcu::state::status_round(t.app, *state);
  }
  void put(std::string phase, std::optional<nlohmann::json> session,
           std::optional<std::int64_t> queue) {
    lcu::runtime::RuntimeSnapshot s;
    s.session_key = session_key();
    s.phase = std::move(phase);
    s.queue_id = queue;
    // With no session the pointer stays null, as in the ready-check bench.
    if (session) s.champ_select = std::make_shared<const nlohmann::json>(std::move(*session));
    // Time comes from the test app's own clock, which neither bench advances after this call.
    s.updated_at = t.clock.steady_now();
    runtime->write([&](lcu::runtime::RuntimeData& d) { d.snapshot = std::move(s); });
  }
};

void BM_AutomationPassReadyCheck(benchmark::State& s) {
  Fixture f;
  lcu::config::AuxConfig cfg;
  cfg.auto_accept = true;
  (void)f.config->update_aux_config(cfg);
  // The fake keeps answering "None" even after an accept, so the ready check stays open and each
  // pass has something to post.
  f.fake.set_routes({{"GET /lol-matchmaking/v1/ready-check",
                      {{"status", 200}, {"json", {{"playerResponse", "None"}}}}},
                     {"POST /lol-matchmaking/v1/ready-check/accept", {{"status", 204}}}});
  f.put("ReadyCheck", std::nullopt, 420);
  lcu::automation::AutomationLoop loop(std::make_shared<lcu::automation::AutomationState>(),
                                       [](auto) { return true; });
  for (auto _ : s) loop.pass(f.t.app);
  if (f.fake.count("POST", "/lol-matchmaking/v1/ready-check/accept") == 0)
    s.SkipWithError("no accept was sent");
  s.counters["passes/s"] =
      benchmark::Counter(static_cast<double>(s.iterations()), benchmark::Counter::kIsRate);
}
// Wall time, since a pass mostly waits on the fake's replies; the rate counter is divided by the
// same time.
BENCHMARK(BM_AutomationPassReadyCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BenchSwapRound(benchmark::State& s) {
  namespace bs = modes::aram::shared::bench_swap;
  Fixture f;
  lcu::config::AuxConfig cfg;
  cfg.auto_mayhem_bench_swap = true;
  (void)f.config->update_aux_config(cfg);
  nlohmann::json session = {{"gameId", 9},
                            {"localPlayerCellId", 0},
                            {"myTeam", {{{"cellId", 0}, {"championId", 22}}}},
                            {"benchEnabled", true},
                            {"benchChampions", {{{"championId", 86}}, {{"championId", 99}}}},
                            {"timer", {{"adjustedTimeLeftInPhase", 2000}}}};
  f.put("ChampSelect", session, 450);
  f.fake.set_routes({{"POST /lol-champ-select/v1/session/bench/swap/86", {{"status", 500}}}});
  // The key ends in the gameId of the session above, giving 4242:PORT:EUW1:9, and 86 is one of the
  // two bench champions. Change these together, or the target no longer belongs to this game.
  bs::set_target(*f.swap, f.session_key() + ":9", 86);
  bs::SwapLoop loop;
  for (auto _ : s) loop.round(f.t.app);
  // Any status but "racing" means the rounds stopped trying for the champion, so the figure would
  // time idle rounds; that status becomes the error text.
  if (f.swap->copy().status != "racing") s.SkipWithError(f.swap->copy().status.c_str());
  s.counters["rounds/s"] =
      benchmark::Counter(static_cast<double>(s.iterations()), benchmark::Counter::kIsRate);
  // A plain total, not a rate: it stays at 1 while the kept client reuses its connection.
  s.counters["connections"] = static_cast<double>(loop.client()->stats().new_connections);
}
BENCHMARK(BM_BenchSwapRound)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorn
