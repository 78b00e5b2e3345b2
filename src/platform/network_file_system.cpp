#include "platform/network_file_system.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <array>
#include <sstream>

#include "util/files.h"

namespace vorn::platform {
namespace {

struct Magic {
  unsigned long value;
  const char* name;
};

// From linux/magic.h and the kernel's smb client (the SMB and CIFS numbers).
constexpr std::array<Magic, 4> kNetworkMagics{{
    {0x6969, "nfs"},
    {0x517B, "smb"},
    {0xFF534D42, "cifs"},
    {0xFE534D42, "smb2"},
}};
constexpr unsigned long kFuseMagic = 0x65735546;

// FUSE file systems that reach another machine.
constexpr std::array<std::string_view, 1> kNetworkFuseTypes{{"fuse.sshfs"}};

}  // namespace

std::optional<std::string> mount_type(std::string_view mountinfo, dev_t device) {
  // A line: "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [TAGS...] - TYPE SOURCE ...".
  const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::istringstream lines{std::string(mountinfo)};
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string id, parent, dev;
    if (!(fields >> id >> parent >> dev) || dev != wanted) continue;
    for (std::string field; fields >> field;) {
      if (field != "-") continue;
      std::string type;
      if (fields >> type) return type;
      break;
    }
  }
  return std::nullopt;
}

std::optional<std::string> network_file_system(const std::filesystem::path& path) {
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0) return std::nullopt;
  const auto magic = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul;
  for (const auto& m : kNetworkMagics)
    if (m.value == magic) return std::string(m.name);
  if (magic != kFuseMagic) return std::nullopt;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const auto mountinfo = util::read_file("/proc/self/mountinfo");
  if (!mountinfo) return std::nullopt;
  auto type = mount_type(*mountinfo, st.st_dev);
  for (auto network : kNetworkFuseTypes)
    if (type && *type == network) return type;
  return std::nullopt;
}

}  // namespace vorn::platform
