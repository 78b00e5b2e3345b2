#include "platform/network_file_system.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include "support/fuse_mount.h"
#include "support/test_app.h"

namespace vorn::platform {
namespace {

// Lines as the kernel writes them: optional tags before "-", octal escapes in
// paths, a device mounted at two places.
constexpr const char* kMountinfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "45 22 0:40 / /home/ann rw,nosuid,nodev,relatime shared:30 master:2 - fuse.sshfs "
    "ann@host:/home/ann rw,user_id=1000\n"
    "46 22 0:41 / /mnt/with\\040space rw - fuse /srv/x rw\n"
    "47 22 0:52 / /srv rw - nfs4 host:/srv rw\n"
    "48 22 0:52 /export /mnt/export rw - nfs4 host:/srv rw\n"
    "49 22 0:60 / /broken rw\n";

TEST(NetworkFileSystem, MountTypeOfADevice) {
  struct Case {
    const char* name;
    dev_t device;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"local disk", makedev(8, 1), "ext4"},
      {"sshfs with tags", makedev(0, 40), "fuse.sshfs"},
      {"escaped mount point", makedev(0, 41), "fuse"},
      {"nfs at two places", makedev(0, 52), "nfs4"},
      {"line without a type", makedev(0, 60), std::nullopt},
      {"no such device", makedev(9, 9), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(mount_type(kMountinfo, c.device), c.want) << c.name;
}

// A local folder and a FUSE one that only shows a local folder (bindfs) are
// no network file systems.
TEST(NetworkFileSystem, LocalAndBindfsFoldersAreNot) {
  vorn::testing::TempDir dir;
  EXPECT_EQ(network_file_system(dir.path()), std::nullopt);
  EXPECT_EQ(network_file_system(dir.path() / "missing"), std::nullopt);
  vorn::testing::BindfsMount mount(dir.path(), "direct_io");
  if (!mount.mounted()) GTEST_SKIP() << mount.why_not();
  EXPECT_EQ(network_file_system(mount.path()), std::nullopt);
}

}  // namespace
}  // namespace vorn::platform
