#include "app/logs_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "app/command_table.h"
#include "support/files.h"
#include "support/test_app.h"

namespace vorn::app {
namespace {

namespace fs = std::filesystem;

// Count of this process's children that ended and were not collected.
int zombie_children() {
  int zombies = 0;
  const auto self = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    auto close = line.rfind(')');
    if (close == std::string::npos || close + 4 > line.size()) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state, ppid;
    rest >> state >> ppid;
    if (state == "Z" && ppid == self) ++zombies;
  }
  return zombies;
}

template <class F>
bool eventually(F done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

class OpenLogsDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = t.dir.path() / "fake-opener";
    testing::write_text(fake, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$0.args\"\n");
    ::chmod(fake.c_str(), 0755);
    ::setenv("VORN_OPEN_FOLDER_COMMAND", fake.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("VORN_OPEN_FOLDER_COMMAND"); }

  std::string call() {
    auto table = build_command_table();
    std::string out;
    EXPECT_TRUE(host::invoke_handler(t.app, table,
                                     host::Call{"open_logs_dir", nlohmann::json::object(), "main",
                                                [&](host::Reply r) { out = r ? *r : r.error(); }}));
    return out;
  }

  testing::TestApp t;
  fs::path fake;
};

TEST_F(OpenLogsDirTest, CreatesTheFolderAndPassesItAsOneArgument) {
  EXPECT_EQ(call(), "null");
  const auto logs = t.app.data_dir() / "logs";
  EXPECT_TRUE(fs::is_directory(logs));
  const auto args_file = fs::path(fake.string() + ".args");
  ASSERT_TRUE(eventually([&] { return testing::read_text(args_file).ends_with("|"); }));
  EXPECT_EQ(testing::read_text(args_file), "1|" + logs.string() + "|");
  EXPECT_TRUE(eventually([] { return zombie_children() == 0; }));
}

TEST_F(OpenLogsDirTest, FolderNameReachesTheOpenerUnchanged) {
  // A shell would split or run this name; an argument vector passes it whole.
  const auto odd = t.dir.path() / "a b;$(touch pwned)'\"";
  ASSERT_TRUE(open_folder(fake.string(), odd).has_value());
  const auto args_file = fs::path(fake.string() + ".args");
  ASSERT_TRUE(eventually([&] { return testing::read_text(args_file).ends_with("|"); }));
  EXPECT_EQ(testing::read_text(args_file), "1|" + odd.string() + "|");
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST_F(OpenLogsDirTest, ReportsTheSystemErrors) {
  const auto logs = t.app.data_dir() / "logs";
  testing::write_text(logs, "a plain file");
  auto text = call();
  EXPECT_NE(text.find("(os error "), std::string::npos) << text;

  fs::remove(logs);
  ::setenv("VORN_OPEN_FOLDER_COMMAND", (t.dir.path() / "no-such-opener").c_str(), 1);
  EXPECT_EQ(call(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vorn::app
