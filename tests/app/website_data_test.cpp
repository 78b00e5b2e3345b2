#include "app/website_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/files.h"
#include "support/test_app.h"
#include "support/umask.h"

namespace vorn::app {
namespace {

namespace fs = std::filesystem;

// WebKit's local storage as it stands in a website data folder.
void plant_storage(const fs::path& dir, const std::string& text) {
  testing::write_text(dir / "localstorage" / "vorn_localhost_0.localstorage", text);
  ::chmod((dir / "localstorage" / "vorn_localhost_0.localstorage").c_str(), 0600);
}

std::string storage(const fs::path& dir) {
  return testing::read_text(dir / "localstorage" / "vorn_localhost_0.localstorage");
}

TEST(WebsiteData, FoldersInsideTheProgramsOwn) {
  EXPECT_EQ(website_data_dir("/home/u/.local/share/local.quor.app"),
            fs::path("/home/u/.local/share/local.quor.app/webkit"));
  EXPECT_EQ(website_cache_dir("/home/u/.cache/local.quor.app"),
            fs::path("/home/u/.cache/local.quor.app/webkit"));
}

TEST(WebsiteData, MovesTheOldFolderOnce) {
  struct Case {
    const char* name;
    bool old_there;
    bool new_there;
    bool want_moved;
    const char* want_new;  // the new folder's storage afterwards; null: no new folder
  } cases[] = {
      {"nothing to move", false, false, false, nullptr},
      {"first start", true, false, true, "en"},
      {"moved before", false, true, false, "zh-CN"},
      // The new folder is what the program used since; the old one stays untouched.
      {"both there", true, true, false, "zh-CN"},
  };
  // The program's folder that a first start's move makes is the user's own, as
  // every folder the program makes for its files.
  testing::Umask usual(022);
  for (const auto& c : cases) {
    testing::TempDir dir;
    const auto old_dir = dir.path() / "data" / "vorn";
    const auto new_dir = dir.path() / "data" / "local.quor.app" / "webkit";
    if (c.old_there) plant_storage(old_dir, "en");
    if (c.new_there) plant_storage(new_dir, "zh-CN");

    auto moved = move_website_data(old_dir, new_dir, WebsiteFolder::Data);
    ASSERT_TRUE(moved.has_value()) << c.name << ": " << moved.error();
    EXPECT_EQ(*moved, c.want_moved ? WebsiteMove::Moved : WebsiteMove::Nothing) << c.name;
    if (c.want_new) {
      EXPECT_EQ(storage(new_dir), c.want_new) << c.name;
    } else {
      EXPECT_FALSE(fs::exists(new_dir.parent_path())) << c.name << ": made a folder for nothing";
    }
    EXPECT_EQ(fs::exists(old_dir), c.old_there && !c.want_moved) << c.name;
    if (c.want_moved) {
      EXPECT_EQ(testing::file_mode(new_dir / "localstorage" / "vorn_localhost_0.localstorage"),
                0600u)
          << c.name;
      if (!c.new_there) {
        EXPECT_EQ(testing::file_mode(new_dir.parent_path()), 0700u) << c.name;
      }
    }
  }
}

TEST(WebsiteData, AFailedMoveLeavesTheOldFolder) {
  testing::TempDir dir;
  const auto old_dir = dir.path() / "vorn";
  plant_storage(old_dir, "en");
  // The cache folder's place holds a plain file: its folder cannot be made.
  testing::write_text(dir.path() / "local.quor.app", "a plain file");
  auto moved =
      move_website_data(old_dir, dir.path() / "local.quor.app" / "webkit", WebsiteFolder::Data);
  ASSERT_FALSE(moved.has_value());
  EXPECT_NE(moved.error().find("cannot make " + (dir.path() / "local.quor.app").string()),
            std::string::npos)
      << moved.error();
  EXPECT_EQ(storage(old_dir), "en");
}

// A data folder on another file system than XDG_DATA_HOME (a link to another
// disk): rename says EXDEV. Website data is copied instead; a cache (hundreds
// of megabytes, on the UI thread before the window) is not: it goes.
TEST(WebsiteData, AcrossFileSystemsDataIsCopiedACacheIsNot) {
  struct Case {
    const char* name;
    WebsiteFolder kind;
    WebsiteMove want;
    bool want_copy;
  };
  const Case cases[] = {
      {"website data", WebsiteFolder::Data, WebsiteMove::Moved, true},
      {"a cache", WebsiteFolder::Cache, WebsiteMove::Dropped, false},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const fs::path other = "/dev/shm";
    struct stat here {
    }, there{};
    if (::stat(dir.path().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev)
      GTEST_SKIP() << "needs " << other << " on another file system than " << dir.path();
    const auto old_dir = other / ("vorn-website-data-test-" + std::to_string(::getpid()));
    plant_storage(old_dir, "en");
    testing::write_text(old_dir / "storage" / "salt", "s");

    const auto new_dir = dir.path() / "local.quor.app" / "webkit";
    auto moved = move_website_data(old_dir, new_dir, c.kind);
    const bool old_left = fs::exists(old_dir);
    std::error_code ignored;
    fs::remove_all(old_dir, ignored);
    ASSERT_TRUE(moved.has_value()) << c.name << ": " << moved.error();
    EXPECT_EQ(*moved, c.want) << c.name;
    EXPECT_FALSE(old_left) << c.name << ": the old folder stays";
    EXPECT_EQ(fs::exists(new_dir), c.want_copy) << c.name;
    if (c.want_copy) {
      EXPECT_EQ(storage(new_dir), "en");
      EXPECT_EQ(testing::read_text(new_dir / "storage" / "salt"), "s");
      EXPECT_EQ(testing::file_mode(new_dir / "localstorage" / "vorn_localhost_0.localstorage"),
                0600u);
    }
    // No temporary copy stays beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(new_dir.parent_path())) ++entries;
    EXPECT_EQ(entries, c.want_copy ? 1 : 0) << c.name;
  }
}

// An old folder that is a link (relative, as a person makes one beside it) is
// not moved itself, which would leave it pointing nowhere: the new place links
// to the folder it led to, which stays where it is.
TEST(WebsiteData, ALinkedOldFolderLeadsToTheSameFolder) {
  for (const auto kind : {WebsiteFolder::Data, WebsiteFolder::Cache}) {
    testing::TempDir dir;
    const auto real = dir.path() / "data" / "elsewhere" / "vorn-storage";
    plant_storage(real, "zh-CN");
    const auto old_dir = dir.path() / "data" / "vorn";
    fs::create_directory_symlink("elsewhere/vorn-storage", old_dir);
    const auto new_dir = dir.path() / "data" / "local.quor.app" / "webkit";

    auto moved = move_website_data(old_dir, new_dir, kind);
    ASSERT_TRUE(moved.has_value()) << moved.error();
    EXPECT_EQ(*moved, WebsiteMove::Linked);
    EXPECT_FALSE(fs::exists(fs::symlink_status(old_dir))) << "the old link stays";
    EXPECT_EQ(fs::read_symlink(new_dir), fs::canonical(real));
    EXPECT_EQ(storage(new_dir), "zh-CN");
    EXPECT_EQ(testing::file_mode(new_dir.parent_path()), 0700u);
  }
}

// A move killed while it copied leaves its ".webkit.moving-PID" beside the new
// folder; the next start's call removes it, whether or not it moves anything.
// Only that shape goes.
TEST(WebsiteData, AKilledMovesCopyGoesAtTheNextStart) {
  for (const bool old_there : {false, true}) {
    testing::TempDir dir;
    const auto parent = dir.path() / "local.quor.app";
    plant_storage(parent / ".webkit.moving-4242", "half");
    testing::write_text(parent / ".webkit.moving-4243", "half a file");
    testing::write_text(parent / ".webkit.moving-x1", "not ours");
    testing::write_text(parent / "config.json", "{}");
    const auto old_dir = dir.path() / "vorn";
    if (old_there) plant_storage(old_dir, "en");

    auto moved = move_website_data(old_dir, parent / "webkit", WebsiteFolder::Data);
    ASSERT_TRUE(moved.has_value()) << moved.error();
    EXPECT_EQ(*moved, old_there ? WebsiteMove::Moved : WebsiteMove::Nothing);
    EXPECT_FALSE(fs::exists(parent / ".webkit.moving-4242"));
    EXPECT_FALSE(fs::exists(parent / ".webkit.moving-4243"));
    EXPECT_TRUE(fs::exists(parent / ".webkit.moving-x1"));
    EXPECT_TRUE(fs::exists(parent / "config.json"));
  }
}

}  // namespace
}  // namespace vorn::app
