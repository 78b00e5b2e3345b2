#include "app/logs_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <thread>

#include "app/command_table.h"
#include "platform/proc_stat.h"
#include "support/fake_lcu.h"
#include "support/files.h"
#include "support/test_app.h"

namespace vorn::app {
namespace {

namespace fs = std::filesystem;

// Count of this process's children that ended and were not collected.
int zombie_children() {
  int zombies = 0;
  const auto self = static_cast<std::uint32_t>(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::uint32_t pid = 0;
    const auto name = entry.path().filename().string();
    if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc()) continue;
    const auto stat = platform::read_proc_stat(pid);
    if (stat && stat->state == 'Z' && stat->parent_pid == self) ++zombies;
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
    opener("printf '%s|' \"$#\" \"$@\" > \"$0.args\"\n");
  }
  void TearDown() override { ::unsetenv("VORN_OPEN_FOLDER_COMMAND"); }

  // The fake opener runs `body` and is what the command starts.
  void opener(const std::string& body, mode_t mode = 0755) {
    testing::write_text(fake, "#!/bin/sh\n" + body);
    ::chmod(fake.c_str(), mode);
    ::setenv("VORN_OPEN_FOLDER_COMMAND", fake.c_str(), 1);
  }

  // The command's reply, or its error text; it comes from a task of the runtime.
  std::string call() {
    auto reply = testing::invoke_async(t, table, "open_logs_dir");
    if (reply.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return "no reply";
    auto r = reply.get();
    return r ? *r : r.error();
  }

  // Declared before the application: the runtime's tasks use it until they end.
  const host::CommandTable table = build_command_table();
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
  OpenerSlot slot;
  ASSERT_TRUE(open_folder(slot, fake.string(), odd).has_value());
  const auto args_file = fs::path(fake.string() + ".args");
  ASSERT_TRUE(eventually([&] { return testing::read_text(args_file).ends_with("|"); }));
  EXPECT_EQ(testing::read_text(args_file), "1|" + odd.string() + "|");
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST_F(OpenLogsDirTest, ReportsTheSystemErrors) {
  const auto logs = t.app.data_dir() / "logs";
  testing::write_text(logs, "a plain file");
  auto text = call();
  EXPECT_NE(text.find(logs.string() + " is a file, not a folder"), std::string::npos) << text;
}

// What the opener did within the wait is the reply: the page's toast says why
// nothing opened (xdg-open ends with status 3 when the desktop has no handler
// for folders). A failure is in the log as well, as one after the wait is.
TEST_F(OpenLogsDirTest, RepliesWithTheOpenersFailure) {
  testing::LogCapture log;
  const std::string logs = (t.app.data_dir() / "logs").string();
  const std::string missing = (t.dir.path() / "no-such-opener").string();
  struct Case {
    const char* name;
    const char* body;  // the opener's script; null: no opener at that path
    mode_t mode;
    std::string want;
  } cases[] = {
      {"exits 0", "exit 0\n", 0755, "null"},
      {"exits 3", "echo 'no method available' >&2; exit 3\n", 0755,
       fake.string() + " exited with status 3"},
      {"killed", "kill -9 $$\n", 0755, fake.string() + " ended by signal 9"},
      {"not executable", "exit 0\n", 0644, fake.string() + ": Permission denied (os error 13)"},
      {"not found", nullptr, 0755, missing + ": No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    if (c.body)
      opener(c.body, c.mode);
    else
      ::setenv("VORN_OPEN_FOLDER_COMMAND", missing.c_str(), 1);
    const auto lines = log.lines().size();
    EXPECT_EQ(call(), c.want) << c.name;
    const auto logged = log.lines();
    const std::vector<std::string> said(logged.begin() + lines, logged.end());
    if (c.want == "null")
      EXPECT_TRUE(said.empty()) << c.name;
    else
      EXPECT_EQ(said, std::vector<std::string>{"WARN VORN: opening " + logs + " failed: " + c.want})
          << c.name;
  }
  EXPECT_TRUE(eventually([] { return zombie_children() == 0; }));
  EXPECT_TRUE(t.shell.events_named(kOpenFailedEvent).empty());
}

// The opener holds its exit until the test writes to its FIFO.
class HeldOpenerTest : public OpenLogsDirTest {
 protected:
  void SetUp() override {
    OpenLogsDirTest::SetUp();
    fifo = fake.string() + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    opener("read line < \"$0.fifo\"; exit 3\n");
  }
  void release() { testing::write_text(fifo, "go\n"); }

  fs::path fifo;
};

TEST_F(HeldOpenerTest, TheCallerDoesNotWaitForTheOpener) {
  // The command is called on the UI thread: the wait for the opener's status
  // is the task's, and the answer comes after the call returned.
  std::atomic<bool> returned{false};
  std::promise<std::pair<bool, std::string>> reply;
  auto got = reply.get_future();
  ASSERT_TRUE(host::invoke_handler(
      t.app, table,
      host::Call{"open_logs_dir", nlohmann::json::object(), "main", [&](host::Reply r) {
                   reply.set_value({returned.load(), r ? *r : r.error()});
                 }}));
  returned = true;
  release();
  ASSERT_EQ(got.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto [after_return, text] = got.get();
  EXPECT_TRUE(after_return) << "the reply came before the call returned";
  EXPECT_EQ(text, fake.string() + " exited with status 3");
}

TEST_F(HeldOpenerTest, StillRunningAfterTheWaitIsSuccess) {
  // A file manager that xdg-open waits for has shown the folder: no error.
  OpenerSlot slot;
  EXPECT_TRUE(
      open_folder(slot, fake.string(), t.dir.path(), std::chrono::milliseconds(100)).has_value());
  release();
  EXPECT_TRUE(eventually([] { return zombie_children() == 0; }));
}

// The opener fails once the reply has gone (its success after the wait): the
// failure is in the log and reaches the pages as an event with the text a
// reply would have had; the opener's end frees the way for the next press.
TEST_F(HeldOpenerTest, AFailureAfterTheWaitIsLoggedAndToldToThePages) {
  testing::LogCapture log;
  EXPECT_EQ(call(), "null");
  EXPECT_TRUE(t.shell.events_named(kOpenFailedEvent).empty());
  release();
  const std::string failure = fake.string() + " exited with status 3";
  const std::string want = "WARN VORN: opening " + (t.app.data_dir() / "logs").string() +
                           " failed after the wait: " + failure;
  EXPECT_TRUE(eventually([&] { return log.contains(want); })) << want;
  t.app.runtime().wait_idle();
  const auto told = t.shell.events_named(kOpenFailedEvent);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].payload, nlohmann::ordered_json(failure));
  opener("exit 0\n");
  EXPECT_EQ(call(), "null");
}

// The application's end stops the wait for an opener's end: nothing is told.
TEST_F(HeldOpenerTest, TheRuntimesStopEndsTheWaitForTheOpener) {
  EXPECT_EQ(call(), "null");
  EXPECT_TRUE(t.app.runtime().stop(std::chrono::milliseconds::max()));
  release();
  EXPECT_TRUE(eventually([] { return zombie_children() == 0; }));
  EXPECT_TRUE(t.shell.events_named(kOpenFailedEvent).empty());
}

// Presses that come while the opener runs start none and say so; the one
// opener's reply is its own. The opener records each start.
TEST_F(HeldOpenerTest, QuickPressesStartOneOpener) {
  opener("echo started >> \"$0.starts\"; read line < \"$0.fifo\"; exit 0\n");
  constexpr int kPresses = 20;
  std::vector<std::future<host::Reply>> replies;
  for (int i = 0; i < kPresses; ++i)
    replies.push_back(testing::invoke_async(t, table, "open_logs_dir"));
  std::map<std::string, int> texts;
  for (auto& reply : replies) {
    ASSERT_EQ(reply.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto r = reply.get();
    ++texts[r ? *r : r.error()];
  }
  release();
  const std::string busy =
      "the folder is already being opened: " + fake.string() + " is still running";
  EXPECT_EQ(texts, (std::map<std::string, int>{{"null", 1}, {busy, kPresses - 1}}));
  EXPECT_TRUE(busy.starts_with(kOpenerBusy)) << "the page knows the text by its start";
  EXPECT_TRUE(eventually([] { return zombie_children() == 0; }));
  EXPECT_EQ(testing::read_text(fake.string() + ".starts"), "started\n");
  // Its success after the wait is told to no one.
  t.app.runtime().wait_idle();
  EXPECT_TRUE(t.shell.events_named(kOpenFailedEvent).empty());
}

}  // namespace
}  // namespace vorn::app
