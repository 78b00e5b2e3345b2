#include "platform/termination_signals.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>
#include <string>

#include "support/forked_child.h"

namespace vorn::platform {
namespace {

// In a child of its own (the handlers are the process's): ignores `ignored`
// (0 for none) as a start under nohup would have, installs the handlers,
// raises `signal` `times` times, and tells whether the descriptor has a byte.
std::string after_signals(int ignored, int signal, int times) {
  if (ignored != 0) std::signal(ignored, SIG_IGN);
  auto fd = watch_termination_signals();
  if (!fd) return "no descriptor: " + fd.error();
  for (int i = 0; i < times; ++i) std::raise(signal);
  // A signal raised by a thread is handled before raise() returns.
  pollfd p{*fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 ? "told" : "not told";
}

TEST(TerminationSignals, TheFirstIsToldOnTheDescriptor) {
  struct Case {
    const char* name;
    int ignored;
    int signal;
    std::string want;
  };
  const Case cases[] = {
      {"SIGTERM", 0, SIGTERM, "told"},
      {"SIGINT", 0, SIGINT, "told"},
      {"SIGHUP", 0, SIGHUP, "told"},
      {"SIGHUP ignored at start (nohup)", SIGHUP, SIGHUP, "not told"},
      {"SIGINT ignored at start (a background job)", SIGINT, SIGINT, "not told"},
      {"another ignored one leaves SIGTERM handled", SIGHUP, SIGTERM, "told"},
  };
  for (const auto& c : cases) {
    testing::ForkedChild child([&] { return after_signals(c.ignored, c.signal, 1); });
    ASSERT_TRUE(child.started()) << c.name;
    const auto got = child.finish();
    EXPECT_TRUE(got.exited_ok) << c.name;
    EXPECT_EQ(got.text, c.want) << c.name;
  }
}

TEST(TerminationSignals, TheSecondEndsTheProcessAtOnce) {
  // Nothing reads the descriptor, as with an event loop that is blocked.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    testing::ForkedChild child([&] { return after_signals(0, signal, 2); });
    ASSERT_TRUE(child.started());
    const auto got = child.finish();
    EXPECT_FALSE(got.exited_ok) << signal;
    EXPECT_EQ(got.text, "") << signal;
  }
}

}  // namespace
}  // namespace vorn::platform
