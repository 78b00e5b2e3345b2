#include "support/test_app.h"

#include <cstdlib>
#include <string>

namespace vorn::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vorn-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TestApp::TestApp()
    : app(shell, states, runtime, clock,
          host::AppPaths{dir.path() / "data", dir.path() / "cache"}) {}

std::future<host::Reply> invoke_async(TestApp& t, const host::CommandTable& table, std::string cmd,
                                      nlohmann::json args) {
  auto promise = std::make_shared<std::promise<host::Reply>>();
  auto future = promise->get_future();
  bool handled = host::invoke_handler(
      t.app, table, host::Call{std::move(cmd), std::move(args), "main", [promise](host::Reply r) {
                                 promise->set_value(std::move(r));
                               }});
  if (!handled) promise->set_value(std::unexpected(std::string("not handled")));
  return future;
}

}  // namespace vorn::testing
