// vorn-invoke --data-dir DIR [--cache-dir DIR] [--lcu-pid PID] COMMAND [ARGS-JSON]
//
// Builds the core states headlessly for one data folder, runs one command of the
// program's command table with the JSON argument record (default {}), prints the
// JSON reply on the standard output and exits 0, or prints the error text on the
// standard error stream and exits 1. The reply (or error) line is written and
// flushed as soon as the command answers, so a script sees an answer given at
// once (a stale cache served while it refreshes) before the tool's work is
// done. Without --cache-dir the cache folder is DIR/cache, so a run never
// touches the user's own folders. Before the command it runs one
// connection-status round and one runtime round, so League-client
// commands reach a running client and see its phase and champion select
// (VORN_LCU_ROOT_CA names the root to trust instead of the client's own, for
// the fake client of the tests; --lcu-pid picks that client's process when
// other clients run beside it). After the reply it waits until the work the
// command started (a sync, an award fill, a cache refresh: spawned tasks, not
// loops) has ended, as it would have in the program, and exits then; past
// 120 s it says so on the standard error stream and exits 1, whatever the
// reply was. For shell scripts and end-to-end tests; never installed.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_table.h"
#include "app/setup.h"
#include "host/headless_shell.h"
#include "json/nesting.h"
#include "json/parse.h"
#include "lcu/commands.h"
#include "lcu/state.h"
#include "util/clock.h"
#include "util/runtime.h"

namespace {

constexpr const char* kUsage =
    "usage: vorn-invoke --data-dir DIR [--cache-dir DIR] COMMAND [ARGS-JSON]";
constexpr const char* kPidUsage = "--lcu-pid takes a process id";
constexpr std::chrono::seconds kWorkBound{120};
constexpr const char* kWorkUnfinished = "the command's work did not end within 120 s";

int fail(const std::string& text) {
  std::cerr << text << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vorn;
  std::optional<std::filesystem::path> data_dir, cache_dir;
  std::optional<std::string> command, args_text, lcu_pid;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if ((arg == "--data-dir" || arg == "--cache-dir") && i + 1 < argc) {
      (arg == "--data-dir" ? data_dir : cache_dir) = std::filesystem::path(argv[++i]);
    } else if (arg == "--lcu-pid" && i + 1 < argc && !command) {
      lcu_pid = argv[++i];
    } else if (!command) {
      command = std::string(arg);
    } else if (!args_text) {
      args_text = std::string(arg);
    } else {
      return fail(kUsage);
    }
  }
  if (!data_dir || !command) return fail(kUsage);

  auto parsed_args = json::parse(args_text.value_or("{}"));
  if (!parsed_args && parsed_args.error().starts_with(json::kTooDeep))
    return fail(fmt::format("ARGS-JSON is nested {} levels deep or more{}", json::kNestingLimit,
                            parsed_args.error().substr(json::kTooDeep.size())));
  if (!parsed_args) return fail("ARGS-JSON is not valid JSON");
  nlohmann::json args = std::move(*parsed_args);

  host::HeadlessShell shell;
  host::StateRegistry states;
  util::Runtime runtime;
  host::App application(shell, states, runtime, util::SystemClock::instance(),
                        host::AppPaths{*data_dir, cache_dir.value_or(*data_dir / "cache")});
  if (auto ok = app::setup_core(application, app::SetupOptions{.start_background_tasks = false});
      !ok)
    return fail("Failed to setup app: " + ok.error());
  if (lcu_pid) {
    auto state = states.try_get<lcu::state::LcuState>();
    std::uint32_t pid = 0;
    try {
      pid = static_cast<std::uint32_t>(std::stoul(*lcu_pid));
    } catch (const std::exception&) {
      return fail(kPidUsage);
    }
    if (auto selected = state->select(pid); !selected) return fail(selected.error());
  }
  // One connection-status round and one runtime round first, so League-client
  // commands find the running client as the program would after its first rounds.
  lcu::run_status_round(application);
  lcu::run_runtime_round(application);

  const auto table = app::build_command_table();
  std::promise<host::Reply> promise;
  auto future = promise.get_future();
  bool handled = host::invoke_handler(
      application, table,
      host::Call{*command, std::move(args), "main",
                 [&promise](host::Reply reply) { promise.set_value(std::move(reply)); }});
  if (!handled) return fail("unknown command: " + *command);
  auto reply = future.get();
  if (reply)
    std::cout << *reply << std::endl;
  else
    std::cerr << reply.error() << std::endl;
  if (!runtime.wait_idle_for(kWorkBound)) {
    // What still runs is not waited for: the runtime's destructor would.
    std::cerr << kWorkUnfinished << std::endl;
    runtime.stop();
    std::_Exit(1);
  }
  runtime.stop();
  return reply ? 0 : 1;
}
