#include "platform/shared_mapping.h"

#include <gtest/gtest.h>

#include "support/fuse_mount.h"
#include "support/test_app.h"

namespace vorn::platform {
namespace {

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
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace vorn::platform
