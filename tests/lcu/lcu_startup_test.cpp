// The connection as start-up wires it: states from set-up, the loops, and
// vorn-invoke's status round before its command.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <thread>

#include "app/setup.h"
#include "lcu/runtime.h"
#include "lcu/state.h"
#include "support/build_paths.h"
#include "support/fake_lcu.h"
#include "support/test_app.h"

namespace vorn::lcu {
namespace {

TEST(LcuStartup, SetupRegistersTheStatesAndStartsTheLoops) {
  testing::TestApp t;
  ASSERT_TRUE(app::setup_core(t.app, app::SetupOptions{}));
  EXPECT_NE(t.states.try_get<state::LcuState>(), nullptr);
  EXPECT_NE(t.states.try_get<runtime::LcuRuntime>(), nullptr);
  // The status loop's first round runs at once.
  for (int i = 0; i < 500 && t.shell.events_named("lcu://status").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(t.shell.events_named("lcu://status").empty());
  t.runtime.stop();
}

std::string run(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

TEST(LcuStartup, VornInvokeSeesARunningClient) {
  testing::TrustTestRoot trust;
  testing::TempDir dir;
  testing::FakeLcu fake;
  // Leak reports of the one-shot tool stay out of its output: LeakSanitizer
  // once reported OpenSSL allocations at its exit under heavy parallel load
  // (not reproduced alone). The test binary keeps leak detection.
  // Clients of tests running beside this one may be up too: the tool is pointed
  // at this test's fake.
  std::string invoke = "VORN_SECRET_BACKEND=file ASAN_OPTIONS=detect_leaks=0 '" +
                       vorn::testing::binary_dir().string() + "/tools/vorn-invoke' --data-dir '" +
                       (dir.path() / "data").string() + "' --lcu-pid " +
                       std::to_string(fake.pid()) + " ";
  auto clients = nlohmann::json::parse(run(invoke + "list_lcu_clients"));
  bool listed = false;
  for (const auto& c : clients) listed |= c.value("pid", 0) == fake.pid();
  EXPECT_TRUE(listed) << clients.dump();
  EXPECT_EQ(clients.dump().find(fake.token()), std::string::npos);

  auto status = nlohmann::json::parse(run(invoke + "get_lcu_status"), nullptr, false);
  ASSERT_TRUE(status.is_object());
  EXPECT_EQ(status["connected"], true) << status.dump();
  EXPECT_EQ(status["pid"], fake.pid());
  EXPECT_EQ(status["summonerName"], "Fake Player#EUW");
}

}  // namespace
}  // namespace vorn::lcu
