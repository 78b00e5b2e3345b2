// The League-client connection against the fake client: one status round,
// one champion-select runtime round, and single GETs on a kept client versus a
// client built per request. Counters: requests per second and the connections
// (TLS handshakes) opened per iteration.
#include <benchmark/benchmark.h>

#include "lcu/client.h"
#include "lcu_fixture.h"

namespace vorn {
namespace {

using Fixture = bench::LcuFixture;

// A status round that reads the summoner (the stored status is always stale):
// process listing, a new client, one GET.
void BM_StatusRound(benchmark::State& s) {
  Fixture f;
  for (auto _ : s) {
    f.t.clock.advance(std::chrono::seconds(10));
    auto status = lcu::state::status_round(f.t.app, *f.state);
    if (!status.connected) s.SkipWithError("not connected");
  }
  s.counters["requests/s"] =
      benchmark::Counter(static_cast<double>(s.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StatusRound)->Unit(benchmark::kMillisecond)->UseRealTime();

// A runtime round in champion select: phase + champion-select session.
void BM_RuntimeRoundChampSelect(benchmark::State& s) {
  Fixture f;
  f.fake.set_route("GET", "/lol-gameflow/v1/gameflow-phase", 200, "ChampSelect");
  f.fake.set_route(
      "GET", "/lol-gameflow/v1/session", 200,
      {{"gameData", {{"gameId", 1}, {"queue", {{"id", 450}}}}}, {"map", {{"id", 12}}}});
  nlohmann::json cs = {{"myTeam", nlohmann::json::array()},
                       {"actions", nlohmann::json::array()},
                       {"timer", {{"phase", "BAN_PICK"}}}};
  for (int i = 0; i < 5; ++i) {
    cs["myTeam"].push_back({{"cellId", i}, {"championId", 100 + i}, {"summonerId", 1000 + i}});
  }
  f.fake.set_route("GET", "/lol-champ-select/v1/session", 200, cs);
  lcu::state::status_round(f.t.app, *f.state);
  lcu::runtime::RuntimeLoop loop([](auto) {});
  loop.round(f.t.app);  // first round: also the gameflow session
  auto before = loop.client()->stats();
  for (auto _ : s) loop.round(f.t.app);
  auto after = loop.client()->stats();
  double requests = static_cast<double>(after.requests - before.requests);
  s.counters["requests/s"] = benchmark::Counter(requests, benchmark::Counter::kIsRate);
  s.counters["new_connections"] =
      static_cast<double>(after.new_connections - before.new_connections);
  s.counters["connections_total"] = static_cast<double>(after.new_connections);
}
BENCHMARK(BM_RuntimeRoundChampSelect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetKeptClient(benchmark::State& s) {
  Fixture f;
  auto c = lcu::client::LcuClient::create(f.fake.port(), f.fake.token(), 5).value();
  for (auto _ : s) benchmark::DoNotOptimize(c.get_json("/lol-gameflow/v1/gameflow-phase"));
  s.counters["requests/s"] =
      benchmark::Counter(static_cast<double>(s.iterations()), benchmark::Counter::kIsRate);
  s.counters["connections_total"] = static_cast<double>(c.stats().new_connections);
}
BENCHMARK(BM_GetKeptClient)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GetClientPerRequest(benchmark::State& s) {
  Fixture f;
  std::uint64_t connections = 0;
  for (auto _ : s) {
    auto c = lcu::client::LcuClient::create(f.fake.port(), f.fake.token(), 5).value();
    benchmark::DoNotOptimize(c.get_json("/lol-gameflow/v1/gameflow-phase"));
    connections += c.stats().new_connections;
  }
  s.counters["requests/s"] =
      benchmark::Counter(static_cast<double>(s.iterations()), benchmark::Counter::kIsRate);
  s.counters["connections_total"] = static_cast<double>(connections);
}
BENCHMARK(BM_GetClientPerRequest)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The machine's process table as the status loop reads it every two seconds
// (what it costs grows with the number of processes: see "processes").
void BM_SystemProcessTable(benchmark::State& s) {
  const auto list = platform::system_process_list();
  std::size_t processes = 0;
  for (auto _ : s) processes = list->snapshot().size();
  s.counters["processes"] = static_cast<double>(processes);
}
BENCHMARK(BM_SystemProcessTable)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorn
