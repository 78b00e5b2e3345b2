#pragma once
// One run of the program against the fake League client (a separate process
// with real HTTPS): a headless app over a data folder, the connection state
// finding the fake among this process's children, the career database, and the
// whole command table. A second session on the same folder is a restart.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/command_table.h"
#include "host/dispatcher.h"
#include "host/headless_shell.h"
#include "lcu/career_store.h"
#include "lcu/league_answers.h"
#include "lcu/state.h"
#include "support/fake_lcu.h"
#include "util/runtime.h"

namespace vorn::lcu::api::testing {

inline constexpr auto kBoundedWait = std::chrono::seconds(30);

struct CareerSession {
  explicit CareerSession(const std::filesystem::path& data_dir)
      : app(shell, states, runtime, clock, host::AppPaths{data_dir, data_dir / "cache"}) {
    lcu->set_retry_sleep([](auto) {});
    states.manage(lcu);
    auto opened = career_store::CareerStore::open(data_dir, clock);
    EXPECT_TRUE(opened) << (opened ? "" : opened.error());
    if (opened) store = *opened;
    states.manage(store);
  }
  ~CareerSession() { runtime.stop(); }

  // One round of the connection-status loop.
  bool connect() { return state::status_round(app, *lcu).connected; }

  host::Reply call(const std::string& cmd, nlohmann::json args = nlohmann::json::object()) {
    static const auto table = app::build_command_table();
    auto promise = std::make_shared<std::promise<host::Reply>>();
    auto future = promise->get_future();
    host::invoke_handler(app, table,
                         host::Call{cmd, std::move(args), "main", [promise](host::Reply r) {
                                      promise->set_value(std::move(r));
                                    }});
    if (future.wait_for(kBoundedWait) != std::future_status::ready)
      return std::unexpected("no reply from " + cmd);
    return future.get();
  }
  nlohmann::json call_json(const std::string& cmd, nlohmann::json args = nlohmann::json::object()) {
    auto r = call(cmd, std::move(args));
    EXPECT_TRUE(r) << cmd << ": " << (r ? "" : r.error());
    return r ? nlohmann::json::parse(*r) : nlohmann::json();
  }

  // Waits (bounded) until `count` events of that name were sent; returns how many were.
  std::size_t wait_events(const std::string& name, std::size_t count) {
    const auto until = std::chrono::steady_clock::now() + kBoundedWait;
    while (shell.events_named(name).size() < count && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return shell.events_named(name).size();
  }

  host::HeadlessShell shell;
  host::StateRegistry states;
  util::ManualClock clock;
  util::Runtime runtime;
  host::App app;
  std::shared_ptr<state::LcuState> lcu =
      std::make_shared<state::LcuState>(std::make_shared<vorn::testing::ChildProcessList>());
  std::shared_ptr<career_store::CareerStore> store;
};

// The current summoner of the fake's built-in answers.
inline constexpr const char* kFakePuuid = "8c2a6f3e-1b7d-5e39-9a0c-7c1d2e3f4a5b";

inline std::string history_path(const std::string& puuid) {
  return "/lol-match-history/v1/products/lol/" + puuid + "/matches";
}

// Routes for every page of 50 the history holds and the empty one behind it.
inline void script_history(vorn::testing::FakeLcu& fake, const std::string& puuid,
                           const std::vector<nlohmann::json>& games) {
  for (std::size_t beg = 0; beg <= games.size(); beg += 50) {
    std::vector<nlohmann::json> page;
    for (std::size_t i = beg; i < beg + 50 && i < games.size(); ++i) page.push_back(games[i]);
    fake.set_route("GET",
                   history_path(puuid) + "?begIndex=" + std::to_string(beg) +
                       "&endIndex=" + std::to_string(beg + 49),
                   200, history_answer(page));
  }
}

inline void script_summoner(vorn::testing::FakeLcu& fake, const std::string& name,
                            const nlohmann::json& answer) {
  fake.set_route("GET", "/lol-summoner/v1/summoners?name=" + name, 200, answer);
}

// The history requests the fake received, as "begIndex=..&endIndex=..".
inline std::vector<std::string> history_queries(const vorn::testing::FakeLcu& fake,
                                                const std::string& puuid) {
  std::vector<std::string> out;
  for (const auto& r : fake.requests())
    if (r.path == history_path(puuid)) out.push_back(r.query);
  return out;
}

}  // namespace vorn::lcu::api::testing
