#include "util/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/files.h"
#include "support/test_app.h"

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

}  // namespace
}  // namespace vorn::util
