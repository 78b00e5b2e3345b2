#include "platform/shared_mapping.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/fuse_mount.h"
#include "support/test_app.h"

namespace vorn::platform {
namespace {

// FUSE keeps a file unlinked while open as a hidden ".fuse_hidden..." file and
// removes it when the file system has handled the close, which the kernel
// sends without waiting; so the folder is empty only once that has run.
bool empties_within(const std::filesystem::path& dir, std::chrono::seconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!std::filesystem::is_empty(dir)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A local folder maps; bindfs -o direct_io cannot ("No such device"); the
// probe leaves nothing behind either way.
TEST(SharedMapping, LocalFolderMapsDirectIoFuseDoesNot) {
  vorn::testing::TempDir dir;
  EXPECT_TRUE(can_map_shared(dir.path()).has_value());
  EXPECT_EQ(can_map_shared(dir.path() / "missing").error(), "No such file or directory");
  vorn::testing::BindfsMount mount(dir.path(), "direct_io");
  if (!mount.mounted()) GTEST_SKIP() << mount.why_not();
  auto mapped = can_map_shared(mount.path());
  ASSERT_FALSE(mapped);
  EXPECT_EQ(mapped.error(), "No such device");
  EXPECT_TRUE(empties_within(dir.path(), std::chrono::seconds(10)));
}

}  // namespace
}  // namespace vorn::platform
