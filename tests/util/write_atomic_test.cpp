#include "util/write_atomic.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/forked_child.h"
#include "support/link_fault.h"
#include "support/sync_fault.h"
#include "support/test_app.h"
#include "util/failure_report.h"

namespace vorn::util {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// The names in `dir` shaped like a writer's temporary file, sorted.
std::vector<std::string> temporaries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const auto name = entry.path().filename().string();
    if (name.starts_with(".") && name.ends_with(".tmp")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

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
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});  // the writer took its own
}

TEST(WriteAtomic, FailedRenameLeavesTargetAndNoTemporary) {
  testing::TempDir dir;
  const auto target = dir.path() / "cache.json";
  fs::create_directories(target / "inside");  // a folder cannot be replaced by a file
  auto r = write_atomic(target, "payload");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});

  // What stands at an older version's fixed temporary name is no obstacle.
  const auto other = dir.path() / "other.json";
  write_text(other, "kept");
  fs::create_directories(dir.path() / ".other.json.tmp");
  EXPECT_TRUE(write_atomic(other, "new").has_value());
  EXPECT_EQ(read_text(other), "new");
  EXPECT_TRUE(fs::is_directory(dir.path() / ".other.json.tmp"));
}

TEST(WriteAtomic, ModeIsAppliedAlsoOverAnOldTemporary) {
  testing::TempDir dir;
  const auto target = dir.path() / "config.json";
  write_text(dir.path() / ".config.json.tmp", "left over");
  ::chmod((dir.path() / ".config.json.tmp").c_str(), 0644);
  ASSERT_TRUE(write_atomic(target, "{}", {0600}).has_value());
  EXPECT_EQ(testing::file_mode(target), 0600u);
}

// Whoever can write the folder can plant a link at a temporary name (here the
// fixed one older versions used): the write never writes through it, whether
// its target exists or not.
TEST(WriteAtomic, LinkAtATemporaryNameIsNotFollowed) {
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
    fs::remove(temp);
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

// Writers of one target at once: each must replace the target with exactly its
// own bytes, and a reader must only ever see whole files.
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

// Two processes saving one large target many times (a second instance of the
// program, a tool). Each save fills the file with one byte of its own, so a
// reader can tell a whole file from a torn one; every save must succeed and
// leave whole bytes in place, and the last one standing must be one writer's
// last save.
TEST(WriteAtomic, WritersInTwoProcessesEachReplaceTheWholeFile) {
  testing::TempDir dir;
  const auto target = dir.path() / "shared.bin";
  constexpr int kWriters = 2;
  constexpr int kSaves = 40;
  constexpr std::size_t kSize = 4 * 1024 * 1024;
  const auto mark = [](int writer, int save) {
    return static_cast<char>(1 + writer * kSaves + save);
  };
  ASSERT_TRUE(write_atomic(target, std::string(kSize, '\0')).has_value());

  // Each writer's text: one byte per save, '+' reported success, '-' failure.
  std::vector<std::unique_ptr<testing::ForkedChild>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::make_unique<testing::ForkedChild>([&target, &mark, w] {
      std::string results;
      for (int i = 0; i < kSaves; ++i)
        results += write_atomic(target, std::string(kSize, mark(w, i))) ? '+' : '-';
      return results;
    }));
    ASSERT_TRUE(writers.back()->started());
  }

  int reads = 0, torn = 0;
  const auto running = [&] {
    return std::any_of(writers.begin(), writers.end(), [](auto& w) { return !w->ended(); });
  };
  while (running()) {
    const auto text = read_text(target);
    ++reads;
    if (text.size() != kSize || text.find_first_not_of(text[0]) != std::string::npos) ++torn;
  }
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";

  for (int w = 0; w < kWriters; ++w) {
    SCOPED_TRACE("writer " + std::to_string(w));
    const auto result = writers[w]->finish();
    EXPECT_TRUE(result.exited_ok);
    EXPECT_EQ(result.text, std::string(kSaves, '+'));
  }
  const auto text = read_text(target);
  ASSERT_EQ(text.size(), kSize);
  EXPECT_EQ(text.find_first_not_of(text[0]), std::string::npos);
  EXPECT_TRUE(text[0] == mark(0, kSaves - 1) || text[0] == mark(1, kSaves - 1))
      << "last save standing is byte " << int(text[0]);
}

// Another account (nobody) holding an flock lock on `path` while the object
// lives: flock(1) under setpriv, which says "held" once it has the lock and
// lets go when its input closes.
class ForeignLock {
 public:
  explicit ForeignLock(const fs::path& path) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
              "--", "/usr/bin/flock", "-o", "-x", path.c_str(), "-c", "echo held; read line",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~ForeignLock() { release(); }
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;

  // Blocks until the holder has the lock (true) or has ended without it.
  bool held() {
    std::string said;
    char c;
    while (said.size() < 16 && ::read(from_, &c, 1) == 1 && c != '\n') said += c;
    return said == "held";
  }
  void release() {
    if (pid_ <= 0) return;
    ::close(to_);
    ::close(from_);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
};

// A lock another local account takes on the folder or on the target (any
// account that can read them can) must neither hold a save nor fail it.
TEST(WriteAtomic, AnotherAccountsLockHoldsNoWrite) {
  if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv") || !fs::exists("/usr/bin/flock"))
    GTEST_SKIP() << "needs root, setpriv and flock to lock as another account";
  struct Case {
    const char* name;
    bool on_target;  // false: on the folder
  };
  const Case cases[] = {{"lock on the folder", false}, {"lock on the target", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const auto target = dir.path() / "config.json";
    write_text(target, "old");
    ::chmod(target.c_str(), 0644);
    ForeignLock lock(c.on_target ? target : dir.path());
    ASSERT_TRUE(lock.held());

    const auto start = std::chrono::steady_clock::now();
    auto saving = std::async(std::launch::async, [&] { return write_atomic(target, "new"); });
    if (saving.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the write waits on the other account's lock";
      lock.release();
    }
    const auto saved = saving.get();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(saved.has_value()) << saved.error();
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(read_text(target), "new");
  }
}

// A writer killed between its write and its rename leaves its temporary file
// behind. The next write of that target (here the first of this process, as at
// start-up) removes it and what older versions left for it, once they are too
// old to be a write in flight.
TEST(WriteAtomic, TemporaryOfAKilledWriterGoesWithALaterWrite) {
  testing::TempDir dir;
  const auto target = dir.path() / "config.json";
  write_text(target, "old");
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    testing::kill_after_next_file_sync();
    (void)write_atomic(target, "killed");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  const auto left = temporaries(dir.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(read_text(dir.path() / left[0]), "killed");
  EXPECT_EQ(read_text(target), "old");

  const auto stale = std::chrono::seconds(kStaleTemporaryAge) + std::chrono::seconds(60);
  ASSERT_TRUE(testing::age_file(dir.path() / left[0], stale));
  write_text(dir.path() / ".config.json.tmp", "an older version's");
  ASSERT_TRUE(testing::age_file(dir.path() / ".config.json.tmp", stale));

  ASSERT_TRUE(write_atomic(target, "next").has_value());
  EXPECT_EQ(read_text(target), "next");
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

// What a write of a target sweeps is that target's own leftovers alone: the
// files of other programs (a sync tool's, an editor's), the temporaries of the
// program's other files and a write in flight stay, also in a folder the data
// folder links to.
TEST(WriteAtomic, TheSweepTakesOnlyTheTargetsOwnOldLeftovers) {
  using namespace std::chrono_literals;
  const auto stale = std::chrono::seconds(kStaleTemporaryAge) + 60s;
  const testing::AgedFile files[] = {
      {"its own, old", ".config.json.Ab3Cd4.tmp", stale, false},
      {"its own in an older version's form, old", ".config.json.tmp", stale, false},
      // A live writer's temporary after the wall clock jumped ten minutes ahead.
      {"its own, in flight after a clock jump", ".config.json.Zz9Yy8.tmp", 600s, true},
      {"another program's", ".syncthing.thesis.odt.tmp", stale, true},
      {"another program's, of an older form", ".notes.tmp", stale, true},
      {"another program's, like ours but a longer part", ".config.json.Ab3Cd4x.tmp", stale, true},
      {"another program's, like ours but no .tmp", ".config.json.backup", stale, true},
      {"another target's", ".catalog.json.Ab3Cd4.tmp", stale, true},
  };
  for (const bool linked : {false, true}) {
    testing::TempDir top;
    // The folder written is `data`; with `linked`, a link to a folder elsewhere.
    const auto folder = top.path() / (linked ? "elsewhere" : "data");
    fs::create_directory(folder);
    if (linked) fs::create_directory_symlink(folder, top.path() / "data");
    ASSERT_TRUE(testing::plant_aged(folder, files));
    ASSERT_TRUE(write_atomic(top.path() / "data" / "config.json", "new").has_value());
    EXPECT_EQ(testing::swept_wrongly(folder, files), "") << (linked ? "linked folder" : "");
  }
}

// The key file's way: linked into place, never over a file that stands there.
TEST(WriteAtomic, KeepExistingNeverReplacesTheTarget) {
  testing::TempDir dir;
  const auto target = dir.path() / "secret.key";
  const WriteOptions keep{.mode = 0600, .keep_existing = true};
  auto first = write_atomic_detailed(target, "first", keep);
  ASSERT_TRUE(first.has_value()) << first.error().text;
  EXPECT_EQ(read_text(target), "first");
  EXPECT_EQ(testing::file_mode(target), 0600u);
  auto second = write_atomic_detailed(target, "second", keep);
  ASSERT_FALSE(second.has_value());
  EXPECT_TRUE(second.error().existed);
  EXPECT_FALSE(second.error().replaced);
  EXPECT_EQ(second.error().text, "File exists (os error 17)");
  EXPECT_EQ(read_text(target), "first");
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

// Where the file system makes no hard links the file goes into place by a
// rename that never replaces, and where that flag is refused too by a creation
// of the final name; either way a file that stands there stays, a link at the
// target's place included, and no temporary file is left.
TEST(WriteAtomic, KeepExistingWithoutHardLinks) {
  struct Case {
    const char* name;
    int link_err;
    int noreplace_err;
    int want_renames_refused;
  };
  const Case cases[] = {
      {"FAT: EPERM", EPERM, 0, 0},
      {"CIFS: EOPNOTSUPP", EOPNOTSUPP, 0, 0},
      {"no link call: ENOSYS", ENOSYS, 0, 0},
      {"no RENAME_NOREPLACE in the file system", EPERM, EINVAL, 1},
      {"no renameat2 in the kernel", EOPNOTSUPP, ENOSYS, 1},
  };
  const WriteOptions keep{.mode = 0600, .keep_existing = true};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const auto target = dir.path() / "secret.key";
    testing::NoHardLinks fault(c.link_err, c.noreplace_err);
    auto first = write_atomic_detailed(target, "first", keep);
    ASSERT_TRUE(first.has_value()) << first.error().text;
    EXPECT_EQ(fault.links_refused(), 1);
    EXPECT_EQ(fault.renames_refused(), c.want_renames_refused);
    EXPECT_EQ(read_text(target), "first");
    EXPECT_EQ(testing::file_mode(target), 0600u);

    auto second = write_atomic_detailed(target, "second", keep);
    ASSERT_FALSE(second.has_value());
    EXPECT_TRUE(second.error().existed);
    EXPECT_EQ(second.error().text, "File exists (os error 17)");
    EXPECT_EQ(read_text(target), "first");

    const auto linked = dir.path() / "linked.key";
    write_text(dir.path() / "elsewhere", "not a key");
    fs::create_symlink("elsewhere", linked);
    auto over_link = write_atomic_detailed(linked, "third", keep);
    ASSERT_FALSE(over_link.has_value());
    EXPECT_TRUE(over_link.error().existed);
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_EQ(read_text(dir.path() / "elsewhere"), "not a key");
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
  }
}

// A link refused for another reason than a file system without links (here the
// folder's link count at its limit) is the call's failure: nothing is put in
// place by another way.
TEST(WriteAtomic, KeepExistingFailsOnAnotherLinkRefusal) {
  testing::TempDir dir;
  const auto target = dir.path() / "secret.key";
  testing::NoHardLinks fault(EMLINK, EINVAL);
  auto written = write_atomic_detailed(target, "key", {.mode = 0600, .keep_existing = true});
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().text, "Too many links (os error 31)");
  EXPECT_FALSE(written.error().existed);
  EXPECT_EQ(fault.renames_refused(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

std::vector<std::string>& reported() {
  static std::vector<std::string> reports;
  return reports;
}

void record_report(std::string_view, std::string_view message) {
  reported().emplace_back(message);
}

// Where the file system has no folder sync, a write that replaced its target has
// succeeded; the missing sync is told once per process, not with every write.
TEST(WriteAtomic, FolderSyncNotOfferedIsNoFailure) {
  const FailureReporter before = failure_reporter();
  set_failure_reporter(&record_report);
  reported().clear();
  struct Case {
    const char* name;
    int err;
  };
  const Case cases[] = {{"EINVAL", EINVAL}, {"EOPNOTSUPP", EOPNOTSUPP}, {"again", EINVAL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const auto target = dir.path() / "config.json";
    write_text(target, "old");
    testing::FolderSyncFault fault(c.err);
    auto r = write_atomic(target, "new");
    EXPECT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(fault.refused(), 1);
    EXPECT_EQ(read_text(target), "new");
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
  }
  set_failure_reporter(before);
  EXPECT_LE(reported().size(), 1u);
  for (const auto& report : reported())
    EXPECT_NE(report.find("cannot force a folder to disk"), std::string::npos) << report;
}

// Any other failure of the folder's sync comes after the rename: the failure
// says the new bytes are in place; one before the rename says nothing changed.
TEST(WriteAtomic, FailureSaysWhetherTheTargetWasReplaced) {
  testing::TempDir dir;
  const auto target = dir.path() / "config.json";
  write_text(target, "old");
  const std::string replaced_text =
      std::string(kReplacedNotSynced) + "Input/output error (os error 5)";
  {
    testing::FolderSyncFault fault(EIO);
    auto r = write_atomic(target, "new");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), replaced_text);
    EXPECT_EQ(read_text(target), "new");
    auto detailed = write_atomic_detailed(target, "newer");
    ASSERT_FALSE(detailed.has_value());
    EXPECT_EQ(detailed.error().text, replaced_text);
    EXPECT_TRUE(detailed.error().replaced);
    EXPECT_EQ(read_text(target), "newer");
  }
  {
    testing::FileSizeLimit full_disk(2);
    auto detailed = write_atomic_detailed(target, "lost");
    ASSERT_FALSE(detailed.has_value());
    EXPECT_EQ(detailed.error().text, "File too large (os error 27)");
    EXPECT_FALSE(detailed.error().replaced);
  }
  EXPECT_EQ(read_text(target), "newer");
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace vorn::util
