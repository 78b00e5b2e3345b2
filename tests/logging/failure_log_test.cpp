#include "logging/failure_log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/fake_lcu.h"

namespace vorn::logging {
namespace {

// The loops' failure lines keep their bytes: "<text>: <what>", and for what is
// no std::exception the loop's own ending or the text alone.
TEST(LogFailure, WritesTheLoopsTextWithWhatItCaught) {
  const std::runtime_error boom("boom");
  const std::runtime_error empty("");
  struct Case {
    std::string name;
    Level level;
    const std::exception* caught;
    std::string unknown;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"an exception", Level::Debug, &boom, "", {"DEBUG LCU: pass failed: boom"}},
      {"an empty what", Level::Error, &empty, "", {"ERROR LCU: pass failed: "}},
      {"no std::exception", Level::Error, nullptr, "", {"ERROR LCU: pass failed"}},
      {"no std::exception, own ending",
       Level::Debug,
       nullptr,
       "unknown error",
       {"DEBUG LCU: pass failed: unknown error"}},
      {"an exception, own ending unused",
       Level::Debug,
       &boom,
       "unknown error",
       {"DEBUG LCU: pass failed: boom"}},
      {"above the level", Level::Trace, &boom, "", {}},  // the capture passes Debug and below
  };
  for (const auto& c : cases) {
    testing::LogCapture log;
    log_failure(c.level, "LCU", "pass failed", c.caught, c.unknown);
    EXPECT_EQ(log.lines(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace vorn::logging
