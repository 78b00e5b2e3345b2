#include "util/write_atomic.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/test_app.h"

namespace vorn::util {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

struct PathCase {
  const char* name;
  std::string path;  // relative to the temp folder unless absolute or empty
  std::string want_error;
};

TEST(WriteAtomic, RefusesPathsWithoutParentOrName) {
  testing::TempDir dir;
  const PathCase cases[] = {
      {"empty path", "", "target path has no parent"},
      {"root only", "/", "target path has no parent"},
      {"ends in dot-dot", (dir.path() / "a" / "..").string(), "target filename invalid"},
      {"name not UTF-8", (dir.path() / "bad\xff").string(), "target filename invalid"},
  };
  for (const auto& c : cases) {
    auto r = write_atomic(c.path, "x");
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error(), c.want_error) << c.name;
  }
}

TEST(WriteAtomic, WritesWholeFileAndLeavesNoTemporary) {
  testing::TempDir dir;
  const auto target = dir.path() / "new" / "deeper" / "data.json";
  ASSERT_TRUE(write_atomic(target, "first").has_value());
  ASSERT_TRUE(write_atomic(target, "second").has_value());
  EXPECT_EQ(read_text(target), "second");
  EXPECT_FALSE(fs::exists(target.parent_path() / ".data.json.tmp"));
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator{}),
            1);

  ASSERT_TRUE(write_atomic(target, "").has_value());
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(fs::file_size(target), 0u);
}

TEST(WriteAtomic, FailedWriteLeavesTargetUntouched) {
  testing::TempDir dir;
  const auto target = dir.path() / "config.json";
  write_text(target, "old content");
  Result<void> r;
  {
    testing::FileSizeLimit limit(4);
    r = write_atomic(target, "new content");
  }
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "File too large (os error 27)");
  EXPECT_EQ(read_text(target), "old content");
  EXPECT_EQ(read_text(dir.path() / ".config.json.tmp"), "new ");  // left for the next call
}

TEST(WriteAtomic, FailedRenameLeavesTargetAndKeepsTemporary) {
  testing::TempDir dir;
  const auto target = dir.path() / "cache.json";
  fs::create_directories(target / "inside");  // a folder cannot be replaced by a file
  auto r = write_atomic(target, "payload");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_EQ(read_text(dir.path() / ".cache.json.tmp"), "payload");

  // A temporary that cannot be opened fails before anything is written.
  const auto other = dir.path() / "other.json";
  write_text(other, "kept");
  fs::create_directories(dir.path() / ".other.json.tmp");
  r = write_atomic(other, "lost");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Is a directory (os error 21)");
  EXPECT_EQ(read_text(other), "kept");
}

TEST(WriteAtomic, ModeIsAppliedAlsoOverAnOldTemporary) {
  testing::TempDir dir;
  const auto target = dir.path() / "config.json";
  write_text(dir.path() / ".config.json.tmp", "left over");
  ::chmod((dir.path() / ".config.json.tmp").c_str(), 0644);
  ASSERT_TRUE(write_atomic(target, "{}", {0600}).has_value());
  EXPECT_EQ(testing::file_mode(target), 0600u);
}

// The temporary name is fixed, so whoever can write the folder can plant a link
// there: the write replaces the link and never writes through it, whether its
// target exists or not.
TEST(WriteAtomic, LinkAtTheTemporaryNameIsReplacedNotFollowed) {
  testing::TempDir dir, outside;
  const auto target = dir.path() / "cache.json";
  const auto temp = dir.path() / ".cache.json.tmp";
  const auto victim = outside.path() / "victim.txt";
  const auto absent = outside.path() / "absent.txt";
  write_text(victim, "not ours");
  ::chmod(victim.c_str(), 0644);
  for (const auto& link_to : {victim, absent}) {
    SCOPED_TRACE(link_to.filename().string());
    fs::remove(target);
    fs::create_symlink(link_to, temp);
    ASSERT_TRUE(write_atomic(target, "new", {0600}).has_value());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(read_text(target), "new");
    EXPECT_EQ(testing::file_mode(target), 0600u);
  }
  EXPECT_EQ(read_text(victim), "not ours");
  EXPECT_EQ(testing::file_mode(victim), 0644u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(absent)));
}

// Without a mode the umask decides, as for any new file; a given mode is the file's
// whatever the umask and whatever an old temporary had.
TEST(WriteAtomic, ModeIsTheCallersOrTheUmasks) {
  struct Case {
    const char* name;
    mode_t umask;
    mode_t leftover;  // mode of a temporary left by an earlier failure; 0: none
    std::optional<mode_t> mode;
    mode_t want;
  };
  const Case cases[] = {
      {"default", 022, 0, std::nullopt, 0644},
      {"default over a private leftover", 022, 0600, std::nullopt, 0644},
      {"given mode wider than the umask", 077, 0, 0644, 0644},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const auto target = dir.path() / "file.json";
    const auto temp = dir.path() / ".file.json.tmp";
    if (c.leftover) {
      write_text(temp, "left over");
      ::chmod(temp.c_str(), c.leftover);
    }
    const mode_t saved = ::umask(c.umask);
    auto r = write_atomic(target, "{}", {c.mode});
    ::umask(saved);
    ASSERT_TRUE(r.has_value()) << c.name;
    EXPECT_EQ(testing::file_mode(target), c.want) << c.name;
  }
}

// Writers of one target share one temporary name; each must still replace the
// target with exactly its own bytes, and a reader must only ever see whole files.
TEST(WriteAtomic, ConcurrentWritersOfOneTargetNeverMix) {
  testing::TempDir dir;
  const auto target = dir.path() / "shared.json";
  constexpr int kWriters = 6;
  constexpr int kRounds = 40;
  constexpr std::size_t kSize = 64 * 1024;
  ASSERT_TRUE(write_atomic(target, std::string(kSize, 'a')).has_value());

  std::atomic<int> failures{0};
  std::atomic<bool> done{false};
  std::atomic<int> torn_reads{0};
  std::thread reader([&] {
    while (!done) {
      auto text = read_text(target);
      if (text.size() != kSize || text.find_first_not_of(text[0]) != std::string::npos)
        ++torn_reads;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      const std::string payload(kSize, static_cast<char>('a' + w));
      for (int i = 0; i < kRounds; ++i)
        if (!write_atomic(target, payload)) ++failures;
    });
  }
  for (auto& t : writers) t.join();
  done = true;
  reader.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(torn_reads.load(), 0);
  auto text = read_text(target);
  ASSERT_EQ(text.size(), kSize);
  EXPECT_EQ(text.find_first_not_of(text[0]), std::string::npos);
}

// Two processes saving one large target in turn (a second instance of the
// program, a tool). Each save fills the file with one byte of its own, so a
// reader can tell a whole file from a torn one; every save must succeed and
// leave whole bytes in place, and the last one standing must be one writer's
// last save.
TEST(WriteAtomic, WritersInTwoProcessesTakeTurns) {
  testing::TempDir dir;
  const auto target = dir.path() / "shared.bin";
  constexpr int kWriters = 2;
  constexpr int kSaves = 40;
  constexpr std::size_t kSize = 4 * 1024 * 1024;
  const auto mark = [](int writer, int save) {
    return static_cast<char>(1 + writer * kSaves + save);
  };
  ASSERT_TRUE(write_atomic(target, std::string(kSize, '\0')).has_value());

  struct Writer {
    pid_t pid = -1;
    int results = -1;  // one byte per save: '+' reported success, '-' failure
  };
  std::vector<Writer> writers(kWriters);
  for (int w = 0; w < kWriters; ++w) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      for (int i = 0; i < kSaves; ++i) {
        const char result = write_atomic(target, std::string(kSize, mark(w, i))) ? '+' : '-';
        if (::write(fds[1], &result, 1) != 1) ::_exit(2);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    writers[w] = {pid, fds[0]};
  }

  int reads = 0, torn = 0, running = kWriters;
  std::vector<int> status(kWriters, 0);
  std::vector<bool> ended(kWriters, false);
  while (running > 0) {
    const auto text = read_text(target);
    ++reads;
    if (text.size() != kSize || text.find_first_not_of(text[0]) != std::string::npos) ++torn;
    for (int w = 0; w < kWriters; ++w)
      if (!ended[w] && ::waitpid(writers[w].pid, &status[w], WNOHANG) > 0) {
        ended[w] = true;
        --running;
      }
  }
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";

  for (int w = 0; w < kWriters; ++w) {
    SCOPED_TRACE("writer " + std::to_string(w));
    EXPECT_TRUE(WIFEXITED(status[w]) && WEXITSTATUS(status[w]) == 0);
    std::string results;
    char buffer[64];
    for (ssize_t n; (n = ::read(writers[w].results, buffer, sizeof buffer)) != 0;)
      if (n > 0)
        results.append(buffer, static_cast<std::size_t>(n));
      else if (errno != EINTR)
        break;
    ::close(writers[w].results);
    EXPECT_EQ(results, std::string(kSaves, '+'));
  }
  const auto text = read_text(target);
  ASSERT_EQ(text.size(), kSize);
  EXPECT_EQ(text.find_first_not_of(text[0]), std::string::npos);
  EXPECT_TRUE(text[0] == mark(0, kSaves - 1) || text[0] == mark(1, kSaves - 1))
      << "last save standing is byte " << int(text[0]);
}

}  // namespace
}  // namespace vorn::util
