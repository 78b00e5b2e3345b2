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

// WebKit's caches as they stand in a website cache folder.
void plant_cache(const fs::path& dir) {
  testing::write_text(dir / "WebKitCache" / "Version 16" / "salt", "s");
  testing::write_text(dir / "hsts-storage.sqlite", "");
}

// What WebKit keeps in a folder of the kind.
void plant(const fs::path& dir, WebsiteFolder kind, const std::string& text) {
  if (kind == WebsiteFolder::Data)
    plant_storage(dir, text);
  else
    plant_cache(dir);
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

    auto moved = move_former_website_data(dir.path() / "data", new_dir, WebsiteFolder::Data);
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
  auto moved = move_former_website_data(dir.path(), dir.path() / "local.quor.app" / "webkit",
                                        WebsiteFolder::Data);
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
    const auto user_dir = other / ("vorn-website-data-test-" + std::to_string(::getpid()));
    const auto old_dir = user_dir / "vorn";
    plant(old_dir, c.kind, "en");
    if (c.kind == WebsiteFolder::Data) testing::write_text(old_dir / "storage" / "salt", "s");

    const auto new_dir = dir.path() / "local.quor.app" / "webkit";
    auto moved = move_former_website_data(user_dir, new_dir, c.kind);
    const bool old_left = fs::exists(old_dir);
    std::error_code ignored;
    fs::remove_all(user_dir, ignored);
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
    plant(real, kind, "zh-CN");
    const auto old_dir = dir.path() / "data" / "vorn";
    fs::create_directory_symlink("elsewhere/vorn-storage", old_dir);
    const auto new_dir = dir.path() / "data" / "local.quor.app" / "webkit";

    auto moved = move_former_website_data(dir.path() / "data", new_dir, kind);
    ASSERT_TRUE(moved.has_value()) << moved.error();
    EXPECT_EQ(*moved, WebsiteMove::Linked);
    EXPECT_FALSE(fs::exists(fs::symlink_status(old_dir))) << "the old link stays";
    EXPECT_EQ(fs::read_symlink(new_dir), fs::canonical(real));
    if (kind == WebsiteFolder::Data) {
      EXPECT_EQ(storage(new_dir), "zh-CN");
    }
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

    auto moved = move_former_website_data(dir.path(), parent / "webkit", WebsiteFolder::Data);
    ASSERT_TRUE(moved.has_value()) << moved.error();
    EXPECT_EQ(*moved, old_there ? WebsiteMove::Moved : WebsiteMove::Nothing);
    EXPECT_FALSE(fs::exists(parent / ".webkit.moving-4242"));
    EXPECT_FALSE(fs::exists(parent / ".webkit.moving-4243"));
    EXPECT_TRUE(fs::exists(parent / ".webkit.moving-x1"));
    EXPECT_TRUE(fs::exists(parent / "config.json"));
  }
}

// WebKit's layout: its own folders (and files) alone, none a link, not empty.
TEST(WebsiteData, KnowsWebKitsLayout) {
  struct Case {
    const char* name;
    WebsiteFolder kind;
    void (*make)(const fs::path& dir);
    bool want;
  };
  const Case cases[] = {
      {"website data", WebsiteFolder::Data,
       [](const fs::path& d) {
         plant_storage(d, "en");
         testing::write_text(d / "databases" / "indexeddb" / "v1" / "x", "");
         testing::write_text(d / "storage" / "salt", "s");
       },
       true},
      {"a cache", WebsiteFolder::Cache, plant_cache, true},
      {"a cache's database with its log", WebsiteFolder::Cache,
       [](const fs::path& d) {
         plant_cache(d);
         testing::write_text(d / "hsts-storage.sqlite-wal", "");
       },
       true},
      {"a cache where website data is wanted", WebsiteFolder::Data, plant_cache, false},
      {"website data where a cache is wanted", WebsiteFolder::Cache,
       [](const fs::path& d) { plant_storage(d, "en"); }, false},
      {"empty", WebsiteFolder::Data, [](const fs::path& d) { fs::create_directories(d); }, false},
      {"missing", WebsiteFolder::Data, [](const fs::path&) {}, false},
      {"a file of the user's beside WebKit's", WebsiteFolder::Data,
       [](const fs::path& d) {
         plant_storage(d, "en");
         testing::write_text(d / "notes.txt", "mine");
       },
       false},
      {"a home folder", WebsiteFolder::Cache,
       [](const fs::path& d) {
         testing::write_text(d / ".bashrc", "");
         testing::write_text(d / ".cache" / "WebKitCache" / "x", "");
       },
       false},
      {"WebKit's name on a link", WebsiteFolder::Data,
       [](const fs::path& d) {
         fs::create_directories(d / "elsewhere");
         fs::create_directory_symlink("elsewhere", d / "localstorage");
       },
       false},
      {"WebKit's folder name on a file", WebsiteFolder::Data,
       [](const fs::path& d) { testing::write_text(d / "localstorage", ""); }, false},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const auto folder = dir.path() / "vorn";
    c.make(folder);
    EXPECT_EQ(has_webkit_layout(folder, c.kind), c.want) << c.name;
  }
}

// What is not WebKit's folder, or is the user's home seen through a link, or
// holds the program's own folders, stays as it is in every byte, on this file
// system as on another: no move, no removal, no new folder.
TEST(WebsiteData, LeavesWhatIsNotWebKitsFolder) {
  struct Case {
    const char* name;
    // Makes the old place in `user_dir` (the home is `home`); returns a file
    // that must stay.
    fs::path (*make)(const fs::path& home, const fs::path& user_dir);
    // The program's folder for the new one, inside `home`.
    const char* new_parent;
  };
  const Case cases[] = {
      {"a folder of the user's own",
       [](const fs::path&, const fs::path& user) {
         testing::write_text(user / "vorn" / "notes.txt", "mine");
         return user / "vorn" / "notes.txt";
       },
       "cache/local.quor.app"},
      {"WebKit's folders and a file of the user's",
       [](const fs::path&, const fs::path& user) {
         plant_cache(user / "vorn");
         testing::write_text(user / "vorn" / "keep.txt", "mine");
         return user / "vorn" / "keep.txt";
       },
       "cache/local.quor.app"},
      {"a link to the home",
       [](const fs::path& home, const fs::path& user) {
         testing::write_text(home / "Documents" / "thesis.txt", "mine");
         fs::create_directory_symlink(home, user / "vorn");
         return home / "Documents" / "thesis.txt";
       },
       "cache/local.quor.app"},
      {"a link to the root",
       [](const fs::path&, const fs::path& user) {
         fs::create_directory_symlink("/", user / "vorn");
         return fs::path("/proc/self");
       },
       "cache/local.quor.app"},
      {"WebKit's layout holding the program's folder",
       [](const fs::path&, const fs::path& user) {
         plant_cache(user / "vorn");
         return user / "vorn" / "hsts-storage.sqlite";
       },
       "cache/vorn"},
      {"a link to the program's own folder",
       [](const fs::path& home, const fs::path& user) {
         plant_cache(home / "cache" / "local.quor.app");
         fs::create_directory_symlink(home / "cache" / "local.quor.app", user / "vorn");
         return home / "cache" / "local.quor.app" / "hsts-storage.sqlite";
       },
       "cache/local.quor.app"},
  };
  for (const auto& c : cases) {
    for (const auto kind : {WebsiteFolder::Data, WebsiteFolder::Cache}) {
      testing::TempDir home;
      const auto user_dir = home.path() / "cache";
      fs::create_directories(user_dir);
      const fs::path kept = c.make(home.path(), user_dir);
      const auto new_dir = home.path() / c.new_parent / "webkit";
      auto moved = move_former_website_data(user_dir, new_dir, kind);
      ASSERT_TRUE(moved.has_value()) << c.name << ": " << moved.error();
      EXPECT_EQ(*moved, WebsiteMove::Foreign) << c.name;
      EXPECT_TRUE(fs::exists(kept)) << c.name << ": " << kept << " is gone";
      EXPECT_TRUE(fs::exists(fs::symlink_status(user_dir / "vorn"))) << c.name;
      EXPECT_FALSE(fs::exists(fs::symlink_status(new_dir))) << c.name;
    }
  }
}

}  // namespace
}  // namespace vorn::app
