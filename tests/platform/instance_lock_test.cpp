#include "platform/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "support/files.h"
#include "support/test_app.h"
#include "support/umask.h"

extern char** environ;

namespace vorn::platform {
namespace {

namespace fs = std::filesystem;

// The lock, or nullopt when another open file holds it.
std::optional<InstanceLock> take_lock(const fs::path& dir) {
  auto taken = InstanceLock::take(dir);
  EXPECT_TRUE(taken.has_value()) << (taken ? "" : taken.error());
  if (!taken || taken->held_elsewhere) return std::nullopt;
  EXPECT_TRUE(taken->lock.held());
  return std::move(taken->lock);
}

TEST(InstanceLock, OneHolderAtATimeUntilItGoes) {
  testing::TempDir dir;
  const fs::path data = dir.path() / "data" / "local.quor.app";  // made by the first take
  auto first = take_lock(data);
  ASSERT_TRUE(first);
  EXPECT_TRUE(fs::is_regular_file(data / kInstanceLockName));
  EXPECT_FALSE(take_lock(data)) << "a second holder beside the first";
  EXPECT_TRUE(take_lock(dir.path() / "other")) << "another folder is another lock";

  InstanceLock moved = std::move(*first);
  first.reset();
  EXPECT_TRUE(moved.held());
  EXPECT_FALSE(take_lock(data)) << "the lock went with the moved-from holder";
  moved = InstanceLock();
  EXPECT_TRUE(take_lock(data)) << "the lock outlived its holder";
}

// A program the holder starts (a folder opener) runs on after the holder has
// gone; it must not keep the lock.
TEST(InstanceLock, NotInheritedByAProgramTheHolderStarts) {
  testing::TempDir dir;
  auto lock = take_lock(dir.path());
  ASSERT_TRUE(lock);
  // `cat` reads a pipe until the test closes it: it runs as long as the test wants.
  int feed[2];
  ASSERT_EQ(::pipe2(feed, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, feed[0], 0);
  char* argv[] = {const_cast<char*>("cat"), nullptr};
  pid_t child = -1;
  // glibc's posix_spawn returns once the child has run exec.
  ASSERT_EQ(::posix_spawnp(&child, "cat", &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(feed[0]);

  lock.reset();
  EXPECT_TRUE(take_lock(dir.path())) << "the started program holds the lock";

  ::close(feed[1]);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
}

TEST(InstanceLock, AFolderThatCannotBeMadeIsAnError) {
  testing::TempDir dir;
  testing::write_text(dir.path() / "file", "not a folder");
  auto taken = InstanceLock::take(dir.path() / "file" / "local.quor.app");
  ASSERT_FALSE(taken.has_value());
  EXPECT_NE(taken.error().find("file is a file, not a folder"), std::string::npos) << taken.error();
}

// Older and upgraded Debian and Ubuntu homes are open to every account, and
// the lock needs no more than a read-only handle: another account must not
// reach the folder the program makes.
TEST(InstanceLock, MakesAFreshDataFolderForTheUserAlone) {
  testing::TempDir dir;
  testing::Umask mask(022);
  auto lock = take_lock(dir.path() / "share" / "local.quor.app");
  ASSERT_TRUE(lock);
  EXPECT_EQ(testing::file_mode(dir.path() / "share"), 0700u);
  EXPECT_EQ(testing::file_mode(dir.path() / "share" / "local.quor.app"), 0700u);
  EXPECT_EQ(testing::file_mode(dir.path() / "share" / "local.quor.app" / kInstanceLockName), 0600u);
}

// The access mode of this process's descriptor of `file`; -1 when it has none.
int open_mode_of(const fs::path& file) {
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(fd.path(), ec) != file) continue;
    const std::string info =
        testing::read_text("/proc/self/fdinfo/" + fd.path().filename().string());
    const auto at = info.find("flags:");
    if (at == std::string::npos) return -1;
    return static_cast<int>(std::stoul(info.substr(at + 6), nullptr, 8) & O_ACCMODE);
  }
  return -1;
}

// On NFS an flock is a byte-range lock on the server, and an exclusive one
// needs a descriptor open for writing (NFSv4 answers EBADF otherwise).
TEST(InstanceLock, HeldThroughADescriptorOpenForWriting) {
  testing::TempDir dir;
  auto lock = take_lock(dir.path());
  ASSERT_TRUE(lock);
  EXPECT_EQ(open_mode_of(fs::canonical(dir.path()) / kInstanceLockName), O_RDWR);
}

// A start in a folder it may not write still learns whether a copy holds the
// lock: it opens the file read-only. Another account stands for that user
// (root writes everything).
TEST(InstanceLock, ReadOnlyWhereTheFileCannotBeWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to take the lock as another account";
  constexpr uid_t kNobody = 65534;
  testing::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // readable, writable by root alone
  auto holder = take_lock(dir.path());
  ASSERT_TRUE(holder);
  const fs::path file = dir.path() / kInstanceLockName;
  ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0400), 0);

  // 0: held elsewhere, 1: taken, 2: an error, 3: the lock refused, 4: no account switch.
  const auto take_as_nobody = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setresgid(kNobody, kNobody, kNobody) != 0 ||
          ::setresuid(kNobody, kNobody, kNobody) != 0)
        ::_exit(4);
      auto taken = InstanceLock::take(dir.path());
      ::_exit(!taken ? 2 : taken->held_elsewhere ? 0 : !taken->unlockable.empty() ? 3 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(take_as_nobody(), 0) << "beside a holder";
  holder.reset();
  EXPECT_EQ(take_as_nobody(), 1) << "with the lock free";
}

}  // namespace
}  // namespace vorn::platform
