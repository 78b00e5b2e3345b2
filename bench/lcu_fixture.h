#pragma once
// What the benches against the fake League client start from: the trusted
// test root, the fake as process 4242 of a process table of the bench's own
// (the machine's table may hold other runs' fakes), a test app, and the
// connection state and runtime it manages. No status round is made: a bench
// sets its routes first.
#include <memory>
#include <string>

#include "lcu/runtime.h"
#include "lcu/state.h"
#include "platform/process_list.h"
#include "support/fake_lcu.h"
#include "support/test_app.h"

namespace vorn::bench {

struct LcuFixture {
  static constexpr std::uint32_t kPid = 4242;

  testing::TrustTestRoot trust;
  testing::FakeLcu fake;
  testing::TestApp t;
  std::shared_ptr<platform::FakeProcessList> table = std::make_shared<platform::FakeProcessList>();
  std::shared_ptr<lcu::state::LcuState> state = std::make_shared<lcu::state::LcuState>(table);
  std::shared_ptr<lcu::runtime::LcuRuntime> runtime = std::make_shared<lcu::runtime::LcuRuntime>();

  LcuFixture() {
    table->set({fake.process_entry(kPid)});
    t.states.manage(state);
    t.states.manage(runtime);
  }
  // The session key the status round gives the fake (pid, port, platform).
  std::string session_key() const {
    return std::to_string(kPid) + ":" + std::to_string(fake.port()) + ":EUW1";
  }
};

}  // namespace vorn::bench
