#include "platform/link_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/test_app.h"

namespace vorn::platform {
namespace {

namespace fs = std::filesystem;

const CopyName kSelf{"here", "boot-a", 100, 5000};

std::string target_of(const fs::path& link) {
  std::error_code ec;
  return fs::read_symlink(link, ec).string();
}

// A process table of this host: pid -> start time.
LinkLock::StartTimeOf table(std::map<std::uint32_t, std::uint64_t> live) {
  return [live](std::uint32_t pid) -> std::optional<std::uint64_t> {
    auto it = live.find(pid);
    if (it == live.end()) return std::nullopt;
    return it->second;
  };
}

TEST(LinkTarget, NamesTheCopyReadFromTheRight) {
  struct Case {
    const char* name;
    const char* target;
    std::optional<CopyName> want;
  };
  const Case cases[] = {
      {"plain", "here:boot-a:100:5000", kSelf},
      {"a host name with colons", "a:b:boot-a:100:5000", CopyName{"a:b", "boot-a", 100, 5000}},
      {"no start time", "here:boot-a:100", std::nullopt},
      {"a pid that is no number", "here:boot-a:x:5000", std::nullopt},
      {"a start time with more", "here:boot-a:100:5000x", std::nullopt},
      {"no host", ":boot-a:100:5000", std::nullopt},
      {"no boot", "here::100:5000", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_link_target(c.target), c.want) << c.name;
  EXPECT_EQ(parse_link_target(link_target(kSelf)), kSelf);
}

TEST(LinkLock, TakenHeldOrReplacedAsTheLinkSays) {
  struct Case {
    const char* name;
    std::optional<CopyName> found;  // the link there before the start
    std::map<std::uint32_t, std::uint64_t> live;
    bool taken;  // else held by `found`, which stays
  };
  const CopyName other{"here", "boot-a", 200, 7000};
  const Case cases[] = {
      {"no link", std::nullopt, {}, true},
      {"this copy's own (a request sent again)", kSelf, {{100, 5000}}, true},
      {"a live copy of this host", other, {{200, 7000}}, false},
      {"a copy of this host that has gone", other, {}, true},
      {"its id reused by a later process", other, {{200, 7001}}, true},
      {"a copy of another boot", CopyName{"here", "boot-b", 200, 7000}, {{200, 7000}}, true},
      {"a copy on another host", CopyName{"there", "boot-a", 200, 7000}, {}, false},
      {"another host with this host's boot and a live pid",
       CopyName{"there", "boot-a", 200, 7000},
       {{200, 7000}},
       false},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const fs::path link = dir.path() / "instance.link";
    if (c.found) fs::create_symlink(link_target(*c.found), link);
    auto taken = LinkLock::take(link, kSelf, table(c.live));
    ASSERT_TRUE(taken.has_value()) << c.name << ": " << taken.error();
    if (c.taken) {
      EXPECT_FALSE(taken->held_by) << c.name;
      EXPECT_TRUE(taken->lock.held()) << c.name;
      EXPECT_EQ(target_of(link), link_target(kSelf)) << c.name;
    } else {
      EXPECT_EQ(taken->held_by, c.found) << c.name;
      EXPECT_FALSE(taken->lock.held()) << c.name;
      EXPECT_EQ(target_of(link), link_target(*c.found)) << c.name;
    }
  }
}

TEST(LinkLock, WhatTheProgramDidNotMakeIsAnErrorThatNamesIt) {
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
  };
  const Case cases[] = {
      {"a regular file", [](const fs::path& p) { testing::write_text(p, "12345"); }},
      {"a link to a file", [](const fs::path& p) { fs::create_symlink("/etc/hostname", p); }},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const fs::path link = dir.path() / "instance.link";
    c.make(link);
    auto taken = LinkLock::take(link, kSelf, table({}));
    ASSERT_FALSE(taken.has_value()) << c.name;
    EXPECT_NE(taken.error().find(link.string()), std::string::npos) << taken.error();
    EXPECT_TRUE(fs::exists(fs::symlink_status(link))) << c.name << ": removed";
  }
}

TEST(LinkLock, ReleasedOnlyWhileItNamesThisCopy) {
  testing::TempDir dir;
  const fs::path link = dir.path() / "instance.link";
  {
    auto taken = LinkLock::take(link, kSelf, table({}));
    ASSERT_TRUE(taken && taken->lock.held());
    LinkLock moved = std::move(taken->lock);
    taken->lock.release();  // the moved-from holds nothing
    EXPECT_EQ(target_of(link), link_target(kSelf));
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "the destroyed lock left its link";

  auto taken = LinkLock::take(link, kSelf, table({}));
  ASSERT_TRUE(taken && taken->lock.held());
  // Another start judged it gone (this copy's boot ended, say) and took it over.
  fs::remove(link);
  const CopyName other{"here", "boot-b", 300, 1};
  fs::create_symlink(link_target(other), link);
  taken->lock.release();
  EXPECT_EQ(target_of(link), link_target(other)) << "released another copy's link";
}

// Many starts of this host find one stale link at once: one takes it, the rest
// find it held. Each start is a process of its own (its own pid and start time)
// and keeps what it took until all have answered.
TEST(LinkLock, AStaleLinkGoesToOneStartOfMany) {
  testing::TempDir dir;
  const fs::path link = dir.path() / "instance.link";
  auto self = this_copy();
  ASSERT_TRUE(self.has_value()) << self.error();
  CopyName gone = *self;
  gone.start_time += 1;  // this test's own id, a process of another start time
  fs::create_symlink(link_target(gone), link);

  constexpr int kStarts = 8;
  int go[2], answers[2], done[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(answers), 0);
  ASSERT_EQ(::pipe(done), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kStarts; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(go[1]);
      ::close(answers[0]);
      ::close(done[1]);
      char byte;
      (void)::read(go[0], &byte, 1);  // all at once, when the parent closes it
      auto taken = LinkLock::take(link);
      const char answer = !taken ? 'E' : taken->held_by ? 'R' : 'H';
      (void)::write(answers[1], &answer, 1);
      (void)::read(done[0], &byte, 1);  // held until every start has answered
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(go[0]);
  ::close(answers[1]);
  ::close(done[0]);
  ::close(go[1]);
  std::string got;
  char answer;
  while (got.size() < kStarts && ::read(answers[0], &answer, 1) == 1) got += answer;
  const std::string target = target_of(link);
  ::close(done[1]);
  for (pid_t child : children) ::waitpid(child, nullptr, 0);
  ::close(answers[0]);

  EXPECT_EQ(std::count(got.begin(), got.end(), 'H'), 1) << got;
  EXPECT_EQ(std::count(got.begin(), got.end(), 'R'), kStarts - 1) << got;
  const auto holder = parse_link_target(target);
  ASSERT_TRUE(holder) << target;
  EXPECT_NE(std::find(children.begin(), children.end(), static_cast<pid_t>(holder->pid)),
            children.end())
      << "the link names " << target;
}

}  // namespace
}  // namespace vorn::platform
