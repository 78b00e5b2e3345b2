#include "util/private_dirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <vector>

#include "support/files.h"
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

// One text for every caller: the folder asked for, then the system's text.
TEST(CreatePrivateDirs, AFileInTheWayIsTheSystemsText) {
  for (const char* dir : {"file", "file/local.quor.app"}) {
    testing::TempDir top;
    testing::write_text(top.path() / "file", "not a folder");
    auto made = create_private_dirs(top.path() / dir);
    ASSERT_FALSE(made.has_value()) << dir;
    EXPECT_EQ(made.error(),
              "cannot make " + (top.path() / dir).string() + ": Not a directory (os error 20)")
        << dir;
  }
}

}  // namespace
}  // namespace vorn::util
