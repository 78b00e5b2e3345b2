#include "platform/link_lock.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/forked_child.h"
#include "support/test_app.h"
#include "support/umask.h"
#include "util/siphash.h"

namespace vorn::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMachineA = "0123456789abcdef0123456789abcdef";
constexpr const char* kMachineB = "fedcba9876543210fedcba9876543210";
constexpr std::uint64_t kNamespace = 4026531836;
const CopyName kSelf{"here", "boot-a", 100, 5000, kMachineA, kNamespace};
// A start on a system without a machine id (one that cannot read the namespace either).
const CopyName kSelfWithoutIds{"here", "boot-a", 100, 5000, "", 0};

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
    std::string target;
    std::optional<CopyName> want;
  };
  const std::string machine = std::string(":machine=") + kMachineA;
  const Case cases[] = {
      {"plain", "here:boot-a:100:5000" + machine + ":pidns=4026531836", kSelf},
      {"a host name with colons", "a:b:boot-a:100:5000" + machine + ":pidns=7",
       CopyName{"a:b", "boot-a", 100, 5000, kMachineA, 7}},
      {"no machine id, no namespace", "here:boot-a:100:5000:machine=:pidns=0", kSelfWithoutIds},
      {"the older form", "here:boot-a:100:5000", kSelfWithoutIds},
      {"the older form, a host name with colons", "a:b:boot-a:100:5000",
       CopyName{"a:b", "boot-a", 100, 5000, "", 0}},
      {"a machine id that is no id", "here:boot-a:100:5000:machine=xyz:pidns=7", std::nullopt},
      {"a namespace that is no number", "here:boot-a:100:5000" + machine + ":pidns=x",
       std::nullopt},
      {"a namespace without a machine id", "here:boot-a:100:5000:pidns=7", std::nullopt},
      {"a machine id without a namespace", "here:boot-a:100:5000" + machine, std::nullopt},
      {"no start time", "here:boot-a:100", std::nullopt},
      {"no start time, new form", "here:boot-a:100" + machine + ":pidns=7", std::nullopt},
      {"a pid that is no number", "here:boot-a:x:5000", std::nullopt},
      {"a start time with more", "here:boot-a:100:5000x", std::nullopt},
      {"no host", ":boot-a:100:5000", std::nullopt},
      {"no boot", "here::100:5000", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_link_target(c.target), c.want) << c.name;
  for (const auto& copy : {kSelf, kSelfWithoutIds})
    EXPECT_EQ(parse_link_target(link_target(copy)), copy);
}

// A turn folder of the test's own: the user's runtime folder is not the test's.
TurnFolders turns_in(const fs::path& dir) {
  fs::create_directory(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all);
  return TurnFolders{dir / "run", dir};
}

TEST(LinkLock, TakenHeldOrReplacedAsTheLinkSays) {
  struct Case {
    const char* name;
    std::optional<std::string> found;  // the link's target there before the start
    std::map<std::uint32_t, std::uint64_t> live;
    bool taken;  // else held by the copy `found` names, which stays
    CopyName self = kSelf;
  };
  const auto copy = [](const char* host, const char* boot, std::string machine,
                       std::uint64_t pid_namespace) {
    return link_target(CopyName{host, boot, 200, 7000, std::move(machine), pid_namespace});
  };
  const Case cases[] = {
      {"no link", std::nullopt, {}, true},
      {"this copy's own (a request sent again)", link_target(kSelf), {{100, 5000}}, true},
      {"a live copy of this machine",
       copy("here", "boot-a", kMachineA, kNamespace),
       {{200, 7000}},
       false},
      {"a copy of this machine that has gone",
       copy("here", "boot-a", kMachineA, kNamespace),
       {},
       true},
      {"its id reused by a later process",
       copy("here", "boot-a", kMachineA, kNamespace),
       {{200, 7001}},
       true},
      {"a copy of another boot",
       copy("here", "boot-b", kMachineA, kNamespace),
       {{200, 7000}},
       true},
      {"a copy of another boot, before the host name changed",
       copy("old-name", "boot-b", kMachineA, kNamespace),
       {},
       true},
      {"a copy in another PID namespace, its pid not seen here",
       copy("here", "boot-a", kMachineA, 99),
       {},
       false},
      {"a copy in another PID namespace, its pid live here",
       copy("here", "boot-a", kMachineA, 99),
       {{200, 7000}},
       false},
      {"another machine of this host name and another boot",
       copy("here", "boot-b", kMachineB, kNamespace),
       {},
       false},
      {"another machine of this host name, boot and namespace",
       copy("here", "boot-a", kMachineB, kNamespace),
       {{200, 7001}},
       false},
      {"a copy on another host", copy("there", "boot-a", kMachineB, kNamespace), {}, false},
      {"a copy without a machine id on this host, gone",
       copy("here", "boot-a", "", kNamespace),
       {},
       true},
      {"a copy without a machine id on another host", copy("there", "boot-b", "", 0), {}, false},
      {"an older link of this host, live", "here:boot-a:200:7000", {{200, 7000}}, false},
      {"an older link of this host, gone", "here:boot-a:200:7000", {}, true},
      {"an older link of this host, another boot", "here:boot-b:200:7000", {{200, 7000}}, true},
      {"an older link of another host", "there:boot-a:200:7000", {}, false},
      {"without a machine id of its own: this host's other boot",
       copy("here", "boot-b", kMachineB, kNamespace),
       {},
       true,
       kSelfWithoutIds},
      {"without a machine id of its own: another host",
       copy("there", "boot-b", kMachineA, 0),
       {},
       false,
       kSelfWithoutIds},
      {"without a namespace of its own: a copy of a namespace",
       copy("here", "boot-a", "", kNamespace),
       {},
       false,
       kSelfWithoutIds},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const fs::path link = dir.path() / "instance.link";
    if (c.found) fs::create_symlink(*c.found, link);
    auto taken = LinkLock::take(link, c.self, table(c.live), turns_in(dir.path()));
    ASSERT_TRUE(taken.has_value()) << c.name << ": " << taken.error();
    EXPECT_TRUE(taken->no_links.empty()) << c.name;
    EXPECT_EQ(taken->judged_by_host_name, c.self.machine_id.empty()) << c.name;
    if (c.taken) {
      EXPECT_FALSE(taken->held_by) << c.name;
      EXPECT_TRUE(taken->lock.held()) << c.name;
      EXPECT_EQ(target_of(link), link_target(c.self)) << c.name;
    } else {
      EXPECT_EQ(taken->held_by, parse_link_target(*c.found)) << c.name;
      EXPECT_FALSE(taken->lock.held()) << c.name;
      EXPECT_EQ(target_of(link), *c.found) << c.name;
    }
  }
}

// Nothing here makes "no links here" but symlink(2)'s own refusal: every
// other failure is an error naming the path.
TEST(LinkLock, WhatTheProgramDidNotMakeIsAnErrorThatNamesIt) {
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
    bool stays = true;  // the path stays as it was
  };
  const Case cases[] = {
      {"a regular file", [](const fs::path& p) { testing::write_text(p, "12345"); }},
      {"a link to a file", [](const fs::path& p) { fs::create_symlink("/etc/hostname", p); }},
      {"a link of another form", [](const fs::path& p) { fs::create_symlink("a:b:c:d:e:f", p); }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"its folder missing", [](const fs::path& p) { fs::remove(p.parent_path()); }, false},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const fs::path link = dir.path() / "data" / "instance.link";
    fs::create_directory(link.parent_path());
    c.make(link);
    auto taken = LinkLock::take(link, kSelf, table({}), turns_in(dir.path()));
    ASSERT_FALSE(taken.has_value()) << c.name << ": no_links " << taken->no_links;
    EXPECT_NE(taken.error().find(link.string()), std::string::npos) << taken.error();
    if (c.stays) {
      EXPECT_TRUE(fs::exists(fs::symlink_status(link))) << c.name << ": removed";
    }
  }
}

TEST(LinkLock, ReleasedOnlyWhileItNamesThisCopy) {
  testing::TempDir dir;
  const fs::path link = dir.path() / "instance.link";
  {
    auto taken = LinkLock::take(link, kSelf, table({}), turns_in(dir.path()));
    ASSERT_TRUE(taken && taken->lock.held());
    LinkLock moved = std::move(taken->lock);
    taken->lock.release();  // the moved-from holds nothing
    EXPECT_EQ(target_of(link), link_target(kSelf));
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "the destroyed lock left its link";

  auto taken = LinkLock::take(link, kSelf, table({}), turns_in(dir.path()));
  ASSERT_TRUE(taken && taken->lock.held());
  // Another start judged it gone (this copy's boot ended, say) and took it over.
  fs::remove(link);
  const CopyName other{"here", "boot-b", 300, 1, kMachineA, kNamespace};
  fs::create_symlink(link_target(other), link);
  taken->lock.release();
  EXPECT_EQ(target_of(link), link_target(other)) << "released another copy's link";
}

// Another account of this machine does what it can against this user's turn to
// replace a stale link: it binds the abstract unix socket the turn could be
// named by (any account may bind any abstract name) and opens whatever turn
// file it can reach. The replacement is not held up; a turn folder under the
// shared folder that another account made is refused at once, never waited on.
TEST(LinkLock, AnotherAccountCannotHoldTheTurn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  constexpr uid_t kNobody = 65534;
  struct Case {
    const char* name;
    bool runtime;       // the user has a runtime folder
    bool plant_shared;  // the other account makes the shared folder's "vorn-UID" first
    bool taken;         // else an error naming that folder
  };
  const Case cases[] = {
      {"a runtime folder", true, false, true},
      {"no runtime folder: a folder of its own under the shared one", false, false, true},
      {"no runtime folder, the shared one's taken by another account", false, true, false},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    fs::permissions(dir.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path shared = dir.path() / "tmp";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const fs::path data = dir.path() / "data";
    fs::create_directory(data);
    const fs::path link = data / "instance.link";
    CopyName gone = kSelf;
    gone.pid = 200;
    fs::create_symlink(link_target(gone), link);
    TurnFolders turns{c.runtime ? turns_in(dir.path()).runtime : fs::path(), shared};
    const fs::path own_shared = shared / ("vorn-" + std::to_string(::geteuid()));

    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    testing::ForkedChild other([&]() -> std::string {
      ::close(ready[0]);
      ::close(done[1]);
      if (::setresgid(kNobody, kNobody, kNobody) != 0 ||
          ::setresuid(kNobody, kNobody, kNobody) != 0)
        return "no account switch";
      std::string did;
      if (c.plant_shared && ::mkdir(own_shared.c_str(), 0777) == 0) did += "planted ";
      // Every abstract name a turn of this folder was ever given.
      struct stat folder {};
      ::stat(data.c_str(), &folder);
      util::SipHasher13 hash;
      hash.write_u64_le(static_cast<std::uint64_t>(folder.st_dev));
      hash.write_u64_le(static_cast<std::uint64_t>(folder.st_ino));
      hash.write(link.filename().native());
      const std::string name = "vorn.link-lock.0." + fmt::format("{:016x}", hash.finish());
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, name.data(), name.size());
      const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0) did += "bound ";
      for (const auto& folder : {turns.runtime, own_shared}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
          if (::open(entry.path().c_str(), O_RDONLY) >= 0) did += "opened ";
      }
      (void)::write(ready[1], "r", 1);
      char byte;
      (void)::read(done[0], &byte, 1);  // holds all it took until the start has answered
      return did;
    });
    ASSERT_TRUE(other.started());
    ::close(ready[1]);
    ::close(done[0]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << c.name;
    auto taken = LinkLock::take(link, kSelf, table({}), turns);
    ::close(done[1]);
    ::close(ready[0]);
    const auto result = other.finish();
    EXPECT_NE(result.text.find("bound"), std::string::npos) << c.name << ": " << result.text;
    if (c.plant_shared) {
      EXPECT_NE(result.text.find("planted"), std::string::npos) << c.name << ": " << result.text;
    }
    if (c.taken) {
      ASSERT_TRUE(taken.has_value()) << c.name << ": " << taken.error();
      EXPECT_TRUE(taken->lock.held()) << c.name;
      EXPECT_EQ(target_of(link), link_target(kSelf)) << c.name;
      if (!c.runtime) {
        EXPECT_EQ(testing::file_mode(own_shared), 0700u) << c.name;
      }
    } else {
      ASSERT_FALSE(taken.has_value()) << c.name;
      EXPECT_NE(taken.error().find(own_shared.string()), std::string::npos) << taken.error();
      EXPECT_EQ(target_of(link), link_target(gone)) << c.name;
    }
  }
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
  const TurnFolders turns = turns_in(dir.path());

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
      // The turn's file in the test's folder, not the user's runtime folder.
      ::setenv("XDG_RUNTIME_DIR", turns.runtime.c_str(), 1);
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
