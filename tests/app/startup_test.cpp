#include "app/startup.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/web_config.h"
#include "asset_cache.h"
#include "lcu/config.h"
#include "support/test_app.h"

namespace vorn::app {
namespace {

std::expected<host::AppPaths, std::string> folders_of(const host::App& app) {
  return app.paths();
}

TEST(Setup, CreatesTheDataFolderTheOverlayAndTheTray) {
  testing::TestApp t;
  ASSERT_TRUE(setup(t.app, folders_of(t.app)));
  EXPECT_TRUE(std::filesystem::is_directory(t.app.data_dir()));
  auto overlay = t.shell.window_spec("mayhem-overlay");
  ASSERT_TRUE(overlay);
  EXPECT_EQ(t.shell.window_visible("mayhem-overlay"), false);
  EXPECT_TRUE(overlay->click_through && overlay->transparent && !overlay->focusable);
  EXPECT_TRUE(t.shell.tray());
  EXPECT_TRUE(t.states.try_get<asset_cache::AssetCache>());
  EXPECT_TRUE(t.states.try_get<lcu::config::ConfigState>());
}

TEST(Setup, FolderFailuresEndStartUp) {
  testing::TestApp t;
  auto r = setup(t.app, std::unexpected(std::string("unknown path: HOME is not set")));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "unknown path: HOME is not set");
  EXPECT_FALSE(t.shell.has_window("mayhem-overlay"));

  // A file where the data folder should be.
  testing::TestApp u;
  std::filesystem::create_directories(u.app.data_dir().parent_path());
  std::ofstream(u.app.data_dir()) << "x";
  EXPECT_FALSE(setup(u.app, folders_of(u.app)));
  EXPECT_FALSE(u.shell.tray());
}

TEST(Setup, TrayFailureDoesNotStopStartUp) {
  testing::TestApp t;
  t.shell.set_tray_fails("missing default window icon");
  EXPECT_TRUE(setup(t.app, folders_of(t.app)));
  EXPECT_TRUE(t.shell.has_window("mayhem-overlay"));
  EXPECT_FALSE(t.shell.has_tray());
}

}  // namespace
}  // namespace vorn::app
