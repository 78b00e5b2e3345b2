#include "logging/file_logger.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/files.h"
#include "support/test_app.h"

namespace vorn::logging {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

TEST(ParseLevel, FollowsTheDocumentedTable) {
  struct Case {
    const char* input;
    Level want;
  };
  const Case cases[] = {
      {"error", Level::Error},  {"ERROR", Level::Error},  {"warn", Level::Warn},
      {"WARN", Level::Warn},    {"Warning", Level::Warn}, {"info", Level::Info},
      {"debug", Level::Debug},  {"DeBuG", Level::Debug},  {"trace", Level::Info},
      {"verbose", Level::Info}, {"", Level::Info},        {" warn", Level::Info},
      {"warn\n", Level::Info},  {"ÉRROR", Level::Info},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_level(c.input), c.want) << '"' << c.input << '"';
}

class FileLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override { set_max_level(Level::Info); }
  fs::path log_path() const { return dir.path() / "quor.log"; }
  fs::path backup_path() const { return dir.path() / "quor_1.log"; }

  testing::LoggingReset reset;
  testing::TempDir dir;
  util::ManualClock clock{1'700'000'123'456};
};

TEST_F(FileLoggerTest, WritesTheDocumentedLine) {
  FileLogger logger(log_path(), kMaxLogBytes, clock);
  logger.log(Level::Info, "VORN", "hello");
  logger.log(Level::Warn, "LCU", "two\nlines");
  logger.log(Level::Debug, "VORN", "dropped above the level");
  clock.set_wall_ms(-5000);
  logger.log(Level::Error, "VORN", "before the epoch");
  EXPECT_EQ(read_text(log_path()),
            "1700000123 - [VORN] INFO - hello\n"
            "1700000123 - [LCU] WARN - two\nlines\n"
            "0 - [VORN] ERROR - before the epoch\n");
}

TEST_F(FileLoggerTest, RollsOverAtExactlyTwoMebibytes) {
  struct Case {
    const char* name;
    std::size_t size;
    bool rotates;
  };
  const Case cases[] = {
      {"one byte short", kMaxLogBytes - 1, false},
      {"exactly the limit", kMaxLogBytes, true},
      {"past the limit", kMaxLogBytes + 10, true},
  };
  const std::string line = "1700000123 - [VORN] INFO - next\n";
  for (const auto& c : cases) {
    const std::string old(c.size, 'o');
    write_text(log_path(), old);
    write_text(backup_path(), "older backup");
    {
      FileLogger logger(log_path(), kMaxLogBytes, clock);
      logger.log(Level::Info, "VORN", "next");
    }
    if (c.rotates) {
      EXPECT_EQ(read_text(backup_path()), old) << c.name;
      EXPECT_EQ(read_text(log_path()), line) << c.name;
    } else {
      EXPECT_EQ(read_text(backup_path()), "older backup") << c.name;
      EXPECT_EQ(read_text(log_path()), old + line) << c.name;
    }
  }
}

TEST_F(FileLoggerTest, ReopensOnceTheFileCanBeOpened) {
  fs::create_directories(log_path());  // a folder in the file's place cannot be opened
  FileLogger logger(log_path(), kMaxLogBytes, clock);
  logger.log(Level::Info, "VORN", "lost");
  fs::remove(log_path());
  logger.log(Level::Info, "VORN", "kept");
  EXPECT_EQ(read_text(log_path()), "1700000123 - [VORN] INFO - kept\n");
}

TEST_F(FileLoggerTest, AppendToExistingAddsOneLineAndNeverCreatesOrRolls) {
  set_max_level(Level::Off);  // no level is consulted
  const std::string line = "1700000123 - [VORN] ERROR - refused\n";
  struct Case {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
  };
  const Case cases[] = {
      {"a log in use", std::string("1 - [VORN] INFO - earlier\n")},
      {"an empty log", std::string()},
      {"a full log is not rolled over", std::string(kMaxLogBytes, 'o')},
      {"no log", std::nullopt},
  };
  for (const auto& c : cases) {
    fs::remove(log_path());
    fs::remove(backup_path());
    if (c.before) write_text(log_path(), *c.before);
    const bool written = append_to_existing(log_path(), Level::Error, "VORN", "refused", clock);
    EXPECT_EQ(written, c.before.has_value()) << c.name;
    EXPECT_FALSE(fs::exists(backup_path())) << c.name;
    if (c.before)
      EXPECT_EQ(read_text(log_path()), *c.before + line) << c.name;
    else
      EXPECT_FALSE(fs::exists(log_path())) << c.name;
  }
}

TEST_F(FileLoggerTest, InitInstallsTheSinkAndLogsItsLine) {
  struct Case {
    const char* level_text;
    Level want;
    bool init_line;
  };
  const Case cases[] = {
      {"info", Level::Info, true},
      {"Debug", Level::Debug, true},
      {"Warning", Level::Warn, false},
      {"error", Level::Error, false},
  };
  for (const auto& c : cases) {
    testing::TempDir folder;
    const auto logs = folder.path() / "logs";
    auto path = init(logs, c.level_text);
    ASSERT_TRUE(path.has_value()) << c.level_text;
    EXPECT_EQ(*path, logs / "quor.log");
    EXPECT_EQ(max_level(), c.want);
    auto text = read_text(*path);
    const std::string want =
        std::string("logging initialized level=") + c.level_text + " path=" + path->string() + "\n";
    if (c.init_line) {
      EXPECT_TRUE(text.ends_with(" - [VORN] INFO - " + want)) << text;
    } else {
      EXPECT_EQ(text, "") << c.level_text;
    }
    VORN_LOG_ERROR("VORN", "through the front end");
    EXPECT_TRUE(read_text(*path).ends_with(" - [VORN] ERROR - through the front end\n"));
    set_sink(nullptr);
  }
}

TEST_F(FileLoggerTest, InitFailsWhenTheFolderCannotBeMade) {
  set_max_level(Level::Off);
  write_text(dir.path() / "logs", "a plain file");
  auto path = init(dir.path() / "logs", "info");
  ASSERT_FALSE(path.has_value());
  EXPECT_NE(path.error().find("logs is a file, not a folder"), std::string::npos) << path.error();
  EXPECT_EQ(max_level(), Level::Off);
}

}  // namespace
}  // namespace vorn::logging
