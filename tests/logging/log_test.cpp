#include "logging/log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/files.h"

namespace vorn::logging {
namespace {

// The records a sink was given, as "LEVEL target message".
struct RecordingSink : Sink {
  std::vector<std::string> lines;
  void log(Level level, std::string_view target, std::string_view message) override {
    lines.push_back(std::string(level_name(level)) + " " + std::string(target) + " " +
                    std::string(message));
  }
};

// Records logged before the first sink reach it when it comes, in their order,
// as its level lets them through, and before what is logged after it.
TEST(EarlyRecords, TheFirstSinkTakesThemInOrderAndByItsLevel) {
  struct Case {
    const char* name;
    Level level;  // the maximum level when the sink comes
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"info",
       Level::Info,
       {"WARN VORN website data not moved", "INFO VORN website data moved", "ERROR LCU third",
        "INFO VORN after the sink"}},
      {"warn", Level::Warn, {"WARN VORN website data not moved", "ERROR LCU third"}},
      {"debug",
       Level::Debug,
       {"WARN VORN website data not moved", "INFO VORN website data moved", "DEBUG VORN detail",
        "ERROR LCU third", "INFO VORN after the sink"}},
      {"off", Level::Off, {}},
  };
  for (const auto& c : cases) {
    testing::LoggingReset at_end;
    reset();  // as a process starts
    VORN_LOG_WARN("VORN", "website data not moved");
    VORN_LOG_INFO("VORN", "website data moved");
    VORN_LOG_DEBUG("VORN", "detail");
    VORN_LOG_ERROR("LCU", "third");
    auto sink = std::make_shared<RecordingSink>();
    set_max_level(c.level);
    set_sink(sink);
    VORN_LOG_INFO("VORN", "after the sink");
    EXPECT_EQ(sink->lines, c.want) << c.name;
    // Handed over once: a second sink takes nothing of them.
    auto second = std::make_shared<RecordingSink>();
    set_sink(second);
    EXPECT_TRUE(second->lines.empty()) << c.name;
    set_sink(nullptr);
  }
}

// The list is short: what comes beyond its bound before a sink is counted, and
// the count is told to the sink after the records that were kept.
TEST(EarlyRecords, BeyondTheBoundTheyAreCounted) {
  testing::LoggingReset at_end;
  reset();
  for (std::size_t i = 0; i < kEarlyRecordLimit + 3; ++i) VORN_LOG_INFO("VORN", "record {}", i);
  auto sink = std::make_shared<RecordingSink>();
  set_max_level(Level::Info);
  set_sink(sink);
  ASSERT_EQ(sink->lines.size(), kEarlyRecordLimit + 1);
  EXPECT_EQ(sink->lines.front(), "INFO VORN record 0");
  EXPECT_EQ(sink->lines[kEarlyRecordLimit - 1],
            "INFO VORN record " + std::to_string(kEarlyRecordLimit - 1));
  EXPECT_EQ(sink->lines.back(),
            "WARN VORN 3 records logged before the log was opened were not kept");
}

// Once a sink has been installed, its removal does not start the list again:
// records above the level are not even formatted, the others go nowhere.
TEST(EarlyRecords, NoneAreKeptAfterTheFirstSink) {
  testing::LoggingReset at_end;
  reset();
  set_max_level(Level::Info);
  set_sink(std::make_shared<RecordingSink>());
  set_sink(nullptr);
  EXPECT_FALSE(enabled(Level::Debug));
  VORN_LOG_INFO("VORN", "lost");
  auto sink = std::make_shared<RecordingSink>();
  set_sink(sink);
  EXPECT_TRUE(sink->lines.empty());
}

}  // namespace
}  // namespace vorn::logging
