#pragma once
// Shared set-up of the automation and bench-swap tests: a fake League client
// (separate process, real HTTPS) that LcuState is connected to, an LcuRuntime
// whose snapshot the test writes, the settings, and readers of the writes the
// fake recorded.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lcu/config.h"
#include "lcu/runtime.h"
#include "lcu/state.h"
#include "platform/process_list.h"
#include "support/fake_lcu.h"
#include "support/test_app.h"

namespace vorn::testing {

// "METHOD /path body" of one recorded request (body only when not empty).
inline std::string describe(const RecordedRequest& r) {
  return r.method + " " + r.path + (r.body.empty() ? "" : " " + r.body);
}

class LeagueFixture : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kPid = 4242;

  LeagueFixture() {
    table->set({fake.process_entry(kPid)});
    lcu->set_retry_sleep([](auto) {});
    t.states.manage(lcu);
    t.states.manage(runtime);
    t.states.manage(config);
    (void)lcu::state::status_round(t.app, *lcu);
    fake.clear_requests();
  }

  std::string key() const {
    return std::to_string(kPid) + ":" + std::to_string(fake.port()) + ":EUW1";
  }

  // Stores a snapshot taken `age` ago on the test clock.
  void put_snapshot(std::string phase, std::optional<nlohmann::json> session = std::nullopt,
                    std::optional<std::int64_t> queue = std::nullopt,
                    std::chrono::nanoseconds age = {},
                    std::optional<std::string> session_key = {}) {
    lcu::runtime::RuntimeSnapshot s;
    s.session_key = session_key.value_or(key());
    s.phase = std::move(phase);
    s.queue_id = queue;
    if (session) s.champ_select = std::make_shared<const nlohmann::json>(std::move(*session));
    s.revision = 1;
    s.updated_at = t.clock.steady_now() - age;
    runtime->write([&](lcu::runtime::RuntimeData& d) { d.snapshot = std::move(s); });
  }
  void clear_snapshot() {
    runtime->write([](lcu::runtime::RuntimeData& d) { d.snapshot.reset(); });
  }
  lcu::runtime::RuntimeSnapshot snapshot() const { return *runtime->snapshot(); }

  void set_settings(const lcu::config::AuxConfig& next) {
    auto stored = config->update_aux_config(next);
    ASSERT_TRUE(stored) << stored.error();
  }

  // Every request but the snapshot-building GETs a test does not look at.
  std::vector<std::string> writes() const {
    std::vector<std::string> out;
    for (const auto& r : fake.requests())
      if (r.method != "GET" || r.path == "/lol-matchmaking/v1/ready-check")
        out.push_back(describe(r));
    return out;
  }

  TrustTestRoot trust;
  FakeLcu fake;
  TestApp t;
  std::shared_ptr<platform::FakeProcessList> table = std::make_shared<platform::FakeProcessList>();
  std::shared_ptr<lcu::state::LcuState> lcu = std::make_shared<lcu::state::LcuState>(table);
  std::shared_ptr<lcu::runtime::LcuRuntime> runtime = std::make_shared<lcu::runtime::LcuRuntime>();
  std::shared_ptr<lcu::config::ConfigState> config =
      lcu::config::ConfigState::load(t.dir.path() / "data");
};

}  // namespace vorn::testing
