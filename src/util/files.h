#pragma once
// What the caches read of a file: its whole text, and the metadata its age
// comes from. Both follow links.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace vorn::util {

// The whole file, or the file system's error text (util::os_error_text).
Result<std::string> read_file(const std::filesystem::path& path);

struct FileInfo {
  bool regular = false;          // a regular file (not a folder, a device, ...)
  std::uint64_t size = 0;        // bytes
  std::int64_t modified_ns = 0;  // last modification, nanoseconds since the Unix epoch
};

// The file's metadata, or none when the file system gives none (no such file,
// no access, a link that leads nowhere).
std::optional<FileInfo> file_info(const std::filesystem::path& path);

}  // namespace vorn::util
