#pragma once
// Whether a folder lies on a network file system, where SQLite's write-ahead
// log cannot work: its readers and writers share an index in memory mapped
// from a file, which holds only among the processes of one machine, and some
// of these file systems cannot map such a file at all.
#include <sys/types.h>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::platform {

// The name of the network file system holding `path` ("nfs", "cifs", "smb2",
// "fuse.sshfs", ...), or nothing for a local one and when it cannot be told.
// Told by statfs(2); a FUSE file system by its type in /proc/self/mountinfo.
std::optional<std::string> network_file_system(const std::filesystem::path& path);

// The type that `mountinfo` (the text of /proc/self/mountinfo) gives the mount
// of device `device` (a device mounted at several places has one type), or
// nothing.
std::optional<std::string> mount_type(std::string_view mountinfo, dev_t device);

}  // namespace vorn::platform
