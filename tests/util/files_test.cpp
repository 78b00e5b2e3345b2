#include "util/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include "support/files.h"
#include "support/test_app.h"
#include "util/fd.h"

namespace vorn::util {
namespace {

TEST(Files, ReadFileGivesTheBytesOrTheSystemsText) {
  testing::TempDir dir;
  const std::string bytes("a\0b\xff\n", 5);
  testing::write_text(dir.path() / "f", bytes);
  EXPECT_EQ(read_file(dir.path() / "f"), bytes);
  testing::write_text(dir.path() / "empty", "");
  EXPECT_EQ(read_file(dir.path() / "empty"), "");
  EXPECT_EQ(read_file(dir.path() / "missing"),
            std::unexpected(std::string("No such file or directory (os error 2)")));
  EXPECT_FALSE(read_file(dir.path()));  // a folder opens but does not read
}

TEST(Files, FileInfoFollowsLinksAndTellsFolders) {
  testing::TempDir dir;
  const auto f = dir.path() / "f";
  testing::write_text(f, "12345");
  timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = 1'700'000'000;
  times[1].tv_nsec = 123'456'789;
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
  std::filesystem::create_symlink(f, dir.path() / "link");
  std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");

  for (const auto& p : {f, dir.path() / "link"}) {
    auto info = file_info(p);
    ASSERT_TRUE(info) << p;
    EXPECT_TRUE(info->regular);
    EXPECT_EQ(info->size, 5u);
    EXPECT_EQ(info->modified_ns, 1'700'000'000'123'456'789);
  }
  ASSERT_TRUE(file_info(dir.path()));
  EXPECT_FALSE(file_info(dir.path())->regular);
  EXPECT_FALSE(file_info(dir.path() / "dangling"));
  EXPECT_FALSE(file_info(dir.path() / "missing"));
}

// `read` on a thread of its own, and its result if it ended within 10 s. A read
// still running then can only be waiting on the FIFO at `fifo` (the one thing
// here a read can wait on), so both of the FIFO's ends are opened and closed
// until it ends: a wait in its open meets a writer, a wait in its read meets
// the writers' end. The test fails then, instead of hanging in the future's
// destructor until ctest's time-out.
template <class Read>
auto ended_within_limit(const std::filesystem::path& fifo, Read read)
    -> std::optional<decltype(read())> {
  auto reading = std::async(std::launch::async, std::move(read));
  if (reading.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return reading.get();
  while (reading.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    const Fd both_ends(::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  (void)reading.get();
  return std::nullopt;
}

// What read_regular_file gives for each thing that can stand at a name. A FIFO
// is refused at once, never waited on; the check sees the file before a byte is
// read and its refusal is the read's.
TEST(Files, ReadRegularFileReadsOnlyARegularFileAndNeverWaits) {
  testing::TempDir dir;
  const auto file = dir.path() / "settings.json";
  testing::write_text(file, "{}");
  std::filesystem::create_symlink(file, dir.path() / "link.json");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.json").c_str(), 0600), 0);
  std::filesystem::create_directories(dir.path() / "folder.json");
  const auto too_big = [](const struct stat& st) -> Result<void> {
    if (st.st_size > 1) return std::unexpected(std::string("too big"));
    return {};
  };
  using Got = Result<std::optional<std::string>>;
  struct Case {
    const char* name;
    std::string at;
    RegularFileRead how;
    Got want;
  };
  const Case cases[] = {
      {"a file", "settings.json", {}, std::optional<std::string>("{}")},
      {"nothing", "missing.json", {}, std::nullopt},
      {"a link, followed", "link.json", {}, std::optional<std::string>("{}")},
      {"a link, refused",
       "link.json",
       {.follow_links = false},
       std::unexpected(std::string("link.json is a symbolic link"))},
      {"a FIFO", "fifo.json", {}, std::unexpected(std::string("fifo.json is not a regular file"))},
      {"a folder",
       "folder.json",
       {},
       std::unexpected(std::string("folder.json is not a regular file"))},
      {"refused by the check",
       "settings.json",
       {.check = too_big},
       std::unexpected(std::string("too big"))},
  };
  for (const auto& c : cases) {
    auto got = ended_within_limit(dir.path() / "fifo.json",
                                  [&] { return read_regular_file(dir.path() / c.at, c.how); });
    ASSERT_TRUE(got) << c.name << ": the read waited on the FIFO";
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

// The files of /proc claim no size; read_file_at reads them to their end
// through the folder handle it is given.
TEST(Files, ReadFileAtReadsProcFilesWhole) {
  const Fd self(::open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_GE(self.get(), 0);
  auto status = read_file_at(self.get(), "status");
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_NE(status->find("\nPid:\t" + std::to_string(::getpid()) + "\n"), std::string::npos);
  EXPECT_TRUE(status->ends_with("\n"));
  EXPECT_EQ(read_file_at(self.get(), "no-such-file"),
            std::unexpected(std::string("No such file or directory (os error 2)")));
}

}  // namespace
}  // namespace vorn::util
