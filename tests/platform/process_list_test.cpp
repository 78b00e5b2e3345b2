#include "platform/process_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "support/test_app.h"

namespace vorn::platform {
namespace {

// A /proc/PID/stat line as the kernel writes it, of `pid` named `comm`.
std::string stat_line(int pid, const std::string& comm, int parent) {
  return std::to_string(pid) + " (" + comm + ") S " + std::to_string(parent) +
         " 1 1 0 -1 4194560 95 0 0 0 3 1 0 0 20 0 1 0 5000 9000000 300\n";
}

TEST(ProcessList, NameFromArgvOrComm) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string comm;
    std::string want;
  };
  const Case cases[] = {
      {"unix path", {"/opt/riot/LeagueClientUx", "--x"}, "LeagueClientU\n", "LeagueClientUx"},
      {"wine path",
       {"C:\\Riot Games\\League of Legends\\LeagueClientUx.exe"},
       "x",
       "LeagueClientUx.exe"},
      {"mixed separators", {"Z:/games\\LeagueClientUx.exe"}, "x", "LeagueClientUx.exe"},
      {"bare name", {"LeagueClientUx"}, "x", "LeagueClientUx"},
      {"no argv", {}, "kworker/0:1\n", "kworker/0:1"},
      {"empty argv0", {""}, "comm\n", "comm"},
      {"trailing separator", {"/usr/bin/"}, "comm\n", "comm"},
  };
  for (const auto& c : cases) EXPECT_EQ(process_name_of(c.args, c.comm), c.want) << c.name;
}

TEST(ProcessList, SplitCmdline) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_cmdline(std::string("a\0b c\0\0d\0", 9)), (V{"a", "b c", "", "d"}));
  EXPECT_EQ(split_cmdline("no-trailing-nul"), V{"no-trailing-nul"});
  EXPECT_EQ(split_cmdline(""), V{});
}

TEST(ProcessList, ReadsAProcTree) {
  testing::TempDir dir;
  auto write = [&](const std::string& rel, const std::string& text) {
    std::filesystem::create_directories((dir.path() / rel).parent_path());
    std::ofstream(dir.path() / rel, std::ios::binary) << text;
  };
  const char kCmdline[] = "C:\\Riot\\LeagueClientUx.exe\0--app-port=1\0";
  write("42/cmdline", std::string(kCmdline, sizeof kCmdline - 1));
  write("42/comm", "LeagueClientUx.\n");
  write("42/stat", stat_line(42, "Leag) ue", 7));
  write("43/cmdline", "");
  write("43/comm", "kthreadd\n");
  write("self/comm", "ignored\n");  // not a pid
  auto list = ProcProcessList(dir.path(), true).snapshot();
  std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.pid < b.pid; });
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].pid, 42u);
  EXPECT_EQ(list[0].name, "LeagueClientUx.exe");
  EXPECT_EQ(list[0].args,
            (std::vector<std::string>{"C:\\Riot\\LeagueClientUx.exe", "--app-port=1"}));
  EXPECT_EQ(list[0].parent_pid, 7u);
  EXPECT_EQ(list[1].name, "kthreadd");
  EXPECT_TRUE(list[1].args.empty());
}

// A process id can pass to another process between the owner check and the
// reads. Here the checked folder's cmdline is a FIFO the test holds open; while
// the scan waits on it the folder is replaced at its name by one of another
// process (another user's when the test runs as root). What the scan reads must
// still come from the folder it checked.
TEST(ProcessList, ReadsOnlyThroughTheFolderItChecked) {
  namespace fs = std::filesystem;
  testing::TempDir dir;
  auto write = [&](const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  };
  const auto checked = dir.path() / "42";
  fs::create_directories(checked);
  ASSERT_EQ(::mkfifo((checked / "cmdline").c_str(), 0600), 0);
  write(checked / "comm", "checked\n");
  write(checked / "stat", stat_line(42, "checked", 7));

  auto scan =
      std::async(std::launch::async, [&] { return ProcProcessList(dir.path(), true).snapshot(); });
  // A writer opens without waiting only once the scan has the FIFO open to read.
  int writer = -1;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       std::chrono::steady_clock::now() < until; std::this_thread::yield()) {
    writer = ::open((checked / "cmdline").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0 || errno != ENXIO) break;
  }
  ASSERT_GE(writer, 0) << "the scan never opened the command line";
  fs::rename(checked, dir.path() / "gone");
  fs::create_directories(checked);
  const char kOther[] = "other\0--remoting-auth-token=t";  // the array's NUL ends it
  write(checked / "cmdline", std::string(kOther, sizeof kOther));
  write(checked / "comm", "other\n");
  write(checked / "stat", stat_line(42, "other", 9));
  if (::geteuid() == 0) {
    for (const auto& p : {checked, checked / "cmdline", checked / "comm", checked / "stat"})
      ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
  }
  ::close(writer);  // the command line reads empty: the name comes from comm

  const auto list = scan.get();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "checked");
  EXPECT_EQ(list[0].args, std::vector<std::string>{});
  EXPECT_EQ(list[0].parent_pid, 7u);
}

TEST(ProcessList, SeesThisProcess) {
  auto list = system_process_list()->snapshot();
  auto self = std::find_if(list.begin(), list.end(), [](const auto& p) {
    return p.pid == static_cast<std::uint32_t>(::getpid());
  });
  ASSERT_NE(self, list.end());
  EXPECT_FALSE(self->args.empty());
  auto with_parents = ProcProcessList("/proc", true).snapshot();
  self = std::find_if(with_parents.begin(), with_parents.end(), [](const auto& p) {
    return p.pid == static_cast<std::uint32_t>(::getpid());
  });
  ASSERT_NE(self, with_parents.end());
  EXPECT_EQ(self->parent_pid, static_cast<std::uint32_t>(::getppid()));
}

}  // namespace
}  // namespace vorn::platform
