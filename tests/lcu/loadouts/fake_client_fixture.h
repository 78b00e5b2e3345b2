#pragma once
// A fake League client of this test's own, connected through the status round
// (the process list holds only this process's children), and the requests it
// saw apart from the status round's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lcu/state.h"
#include "support/fake_lcu.h"
#include "support/test_app.h"

namespace vorn::lcu::loadouts {

class FakeClientTest : public ::testing::Test {
 protected:
  FakeClientTest() {
    lcu->set_retry_sleep([](auto) {});
    t.states.manage(lcu);
  }

  void connect() {
    auto status = state::status_round(t.app, *lcu);
    ASSERT_TRUE(status.connected) << status.error.value_or("");
    fake.clear_requests();
  }

  client::LcuClient client() const {
    auto c = lcu->client();
    if (!c) throw std::runtime_error(c.error().text());
    return std::move(*c);
  }

  // The requests of the methods other than GET, in arrival order.
  std::vector<testing::RecordedRequest> writes() const {
    std::vector<testing::RecordedRequest> out;
    for (auto& r : fake.requests())
      if (r.method != "GET") out.push_back(r);
    return out;
  }

  // "METHOD /path" of every request, in arrival order.
  std::vector<std::string> request_lines() const {
    std::vector<std::string> out;
    for (auto& r : fake.requests()) out.push_back(r.method + " " + r.path);
    return out;
  }

  testing::TrustTestRoot trust;
  testing::TestApp t;
  testing::FakeLcu fake;
  std::shared_ptr<state::LcuState> lcu =
      std::make_shared<state::LcuState>(std::make_shared<testing::ChildProcessList>());
};

}  // namespace vorn::lcu::loadouts
