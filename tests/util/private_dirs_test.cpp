#include "util/private_dirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/forked_child.h"
#include "support/test_app.h"
#include "support/umask.h"

namespace vorn::util {
namespace {

namespace fs = std::filesystem;

// The usual umask of older and upgraded Debian and Ubuntu systems, under which
// a plain create_directories makes folders that every account can read.
constexpr mode_t kUsualUmask = 022;

TEST(CreatePrivateDirs, MakesWhatIsMissingForTheUserAlone) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& top)> before;
    const char* dir;                                         // under top
    std::vector<std::pair<const char*, mode_t>> want_modes;  // under top
  };
  const Case cases[] = {
      {"the folder and its missing parents",
       [](const fs::path&) {},
       "share/local.quor.app",
       {{"share", 0700}, {"share/local.quor.app", 0700}}},
      {"an existing parent keeps its mode",
       [](const fs::path& top) {
         fs::create_directory(top / "share");
         ::chmod((top / "share").c_str(), 0755);
       },
       "share/local.quor.app",
       {{"share", 0755}, {"share/local.quor.app", 0700}}},
      {"an existing folder keeps its mode",
       [](const fs::path& top) {
         fs::create_directories(top / "share/local.quor.app");
         ::chmod((top / "share/local.quor.app").c_str(), 0750);
       },
       "share/local.quor.app",
       {{"share/local.quor.app", 0750}}},
      {"a link to a folder is a folder",
       [](const fs::path& top) {
         fs::create_directory(top / "elsewhere");
         ::chmod((top / "elsewhere").c_str(), 0755);
         fs::create_directory_symlink(top / "elsewhere", top / "link");
       },
       "link",
       {{"elsewhere", 0755}}},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    testing::Umask mask(kUsualUmask);
    c.before(dir.path());
    auto made = create_private_dirs(dir.path() / c.dir);
    ASSERT_TRUE(made.has_value()) << c.name << ": " << made.error();
    EXPECT_TRUE(fs::is_directory(dir.path() / c.dir)) << c.name;
    for (const auto& [path, mode] : c.want_modes)
      EXPECT_EQ(testing::file_mode(dir.path() / path), mode) << c.name << ": " << path;
  }
}

// One text for every caller: the folder asked for, then the part of its path
// that is in the way.
TEST(CreatePrivateDirs, NamesThePartThatIsNoFolder) {
  struct Case {
    const char* name;
    const char* dir;    // under top
    const char* cause;  // under top, then the text
  };
  const Case cases[] = {
      {"the folder itself is a file", "file", "file is a file, not a folder"},
      {"its parent is a file", "file/local.quor.app", "file is a file, not a folder"},
      {"a part further up is a file", "file/share/local.quor.app", "file is a file, not a folder"},
      {"a link to a file", "link/local.quor.app", "link is a file, not a folder"},
      {"a named pipe", "pipe/local.quor.app", "pipe is not a folder"},
  };
  for (const auto& c : cases) {
    testing::TempDir top;
    testing::write_text(top.path() / "file", "not a folder");
    fs::create_symlink(top.path() / "file", top.path() / "link");
    ASSERT_EQ(::mkfifo((top.path() / "pipe").c_str(), 0600), 0);
    auto made = create_private_dirs(top.path() / c.dir);
    ASSERT_FALSE(made.has_value()) << c.name;
    EXPECT_EQ(made.error(), "cannot make " + (top.path() / c.dir).string() + ": " +
                                (top.path() / c.cause).string())
        << c.name;
    EXPECT_EQ(testing::read_text(top.path() / "file"), "not a folder") << c.name;
  }
}

// A folder the account may not write names that folder, its owner and mode.
TEST(CreatePrivateDirs, NamesTheFolderThatRefuses) {
  testing::TempDir top;
  ::chmod(top.path().c_str(), 0755);
  const fs::path locked = top.path() / "locked";
  fs::create_directory(locked);
  ::chmod(locked.c_str(), 0555);
  const fs::path dir = locked / "share/local.quor.app";
  // Root writes in any folder: the maker runs as another account there.
  testing::ForkedChild child([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return std::string();
    auto made = create_private_dirs(dir);
    return made ? std::string("made") : made.error();
  });
  const auto got = child.finish();
  ASSERT_TRUE(got.exited_ok);
  EXPECT_TRUE(got.text.starts_with("cannot make " + dir.string() + ": cannot make a folder in " +
                                   locked.string() + ": Permission denied (os error 13) (owner "))
      << got.text;
  EXPECT_TRUE(got.text.ends_with(", mode 0555)")) << got.text;
  if (::geteuid() == 0) {
    EXPECT_TRUE(got.text.ends_with("(owner root, mode 0555)")) << got.text;
  }
}

}  // namespace
}  // namespace vorn::util
