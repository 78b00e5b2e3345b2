#include "platform/proc_stat.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace vorn::platform {
namespace {

// Fields 5 to 21 of a kernel's line, between the parent and the start time.
constexpr const char* kMiddle = " 1 1 0 -1 4194560 95 0 0 0 3 1 0 0 20 0 1 0 ";

TEST(ProcStat, ParsesTheFieldsAfterTheName) {
  struct Case {
    const char* name;
    std::string line;
    std::optional<ProcStat> want;
  };
  const std::string rest = std::string(kMiddle) + "35198 3133440 365 0\n";
  const Case cases[] = {
      {"plain", "42 (cat) R 7" + rest, ProcStat{'R', 7, 35198}},
      {"name with spaces and parentheses", "42 (a) Z 9 (b) c) S 7" + rest, ProcStat{'S', 7, 35198}},
      {"empty name", "42 () T 1" + rest, ProcStat{'T', 1, 35198}},
      {"no trailing newline", "42 (x) S 7" + std::string(kMiddle) + "12", ProcStat{'S', 7, 12}},
      {"start time beyond 32 bits", "42 (x) S 7" + std::string(kMiddle) + "8589934592",
       ProcStat{'S', 7, 8589934592u}},
      {"no closing parenthesis", "42 (cat R 7" + rest, std::nullopt},
      {"cut short before the start time", "42 (cat) R 7 1 1 0 -1", std::nullopt},
      {"cut after the name", "42 (cat)", std::nullopt},
      {"parent not a number", "42 (cat) R x7" + rest, std::nullopt},
      {"state of two letters", "42 (cat) RS 7" + rest, std::nullopt},
      {"start time not a number", "42 (x) S 7" + std::string(kMiddle) + "12a", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = parse_proc_stat(c.line);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->state, c.want->state) << c.name;
    EXPECT_EQ(got->parent_pid, c.want->parent_pid) << c.name;
    EXPECT_EQ(got->start_time, c.want->start_time) << c.name;
  }
}

// The kernel's own lines: this process, a child that started after it and
// ended uncollected, and a pid that no process can have.
TEST(ProcStat, ReadsTheKernelsLines) {
  const auto self = read_proc_stat(static_cast<std::uint32_t>(::getpid()));
  ASSERT_TRUE(self);
  EXPECT_EQ(self->state, 'R');
  EXPECT_EQ(self->parent_pid, static_cast<std::uint32_t>(::getppid()));
  EXPECT_GT(self->start_time, 0u);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  // The child is a zombie until it is collected: waitid with WNOWAIT waits for
  // its end and leaves it uncollected.
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  const auto ended = read_proc_stat(static_cast<std::uint32_t>(child));
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->state, 'Z');
  EXPECT_EQ(ended->parent_pid, static_cast<std::uint32_t>(::getpid()));
  EXPECT_GE(ended->start_time, self->start_time);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);

  // Every pid is below pid_max.
  std::uint32_t pid_max = 0;
  std::ifstream("/proc/sys/kernel/pid_max") >> pid_max;
  ASSERT_GT(pid_max, 0u);
  EXPECT_FALSE(read_proc_stat(pid_max));
}

}  // namespace
}  // namespace vorn::platform
