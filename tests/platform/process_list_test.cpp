#include "platform/process_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "support/test_app.h"

namespace vorn::platform {
namespace {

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
  write("42/stat", "42 (Leag) ue) S 7 1 1");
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
