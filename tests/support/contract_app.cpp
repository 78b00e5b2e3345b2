#include "support/contract_app.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <stdexcept>

#include "app/command_table.h"
#include "app/setup.h"
#include "lcu/state.h"
#include "support/build_paths.h"
#include "support/fake_lcu.h"

namespace vorn::testing {

std::filesystem::path contract_dir() {
  return vorn::testing::source_dir() / "ui" / "tests" / "contract";
}

bool update_fixtures() {
  const char* v = std::getenv("VORN_UPDATE_FIXTURES");
  return v && std::string(v) == "1";
}

ContractApp::ContractApp() : table(app::build_command_table()) {
  // Registered first, so set-up keeps this one (the registry keeps the first object).
  t.states.manage(std::make_shared<lcu::state::LcuState>(std::make_shared<ChildProcessList>()));
  auto ok = app::setup_core(t.app, app::SetupOptions{.start_background_tasks = false});
  if (!ok) throw std::runtime_error("set-up failed: " + ok.error());
}

ContractApp::~ContractApp() {
  t.runtime.stop();
}

host::Reply ContractApp::call(const std::string& cmd, nlohmann::json args) {
  auto promise = std::make_shared<std::promise<host::Reply>>();
  auto future = promise->get_future();
  const bool known = host::invoke_handler(
      t.app, table, host::Call{cmd, std::move(args), "main", [promise](host::Reply r) {
                                 promise->set_value(std::move(r));
                               }});
  if (!known) return std::unexpected("unknown command " + cmd);
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
    return std::unexpected("no reply from " + cmd);
  return future.get();
}

}  // namespace vorn::testing
