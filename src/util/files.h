#pragma once
// What the program reads of a file: its whole text, and the metadata its age
// comes from.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "util/result.h"

namespace vorn::util {

// The whole file, or the file system's error text (util::os_error_text). Follows
// links and opens as any reader does: for the caches' own files.
Result<std::string> read_file(const std::filesystem::path& path);

// The same for `name` in the folder open as `folder`, for code that checked
// that folder's handle and must read only through it (the files of one /proc
// process). Reads to the end whatever size the file claims: /proc's claim none.
Result<std::string> read_file_at(int folder, const char* name);

struct RegularFileRead {
  // False: a link at the name is refused ("NAME is a symbolic link").
  bool follow_links = true;
  // Called with the open file's metadata before a byte is read; its error is the
  // read's (an owner, a mode, a size that is not allowed).
  std::function<Result<void>(const struct stat&)> check = {};
};

// The bytes of the regular file at `path`, or none when nothing is at the name.
// For files a user or another program may have replaced: the open never waits
// (a FIFO at the name holds neither the open nor the read), and what is not a
// regular file (a FIFO, a device, a folder) is refused as "NAME is not a regular
// file".
Result<std::optional<std::string>> read_regular_file(const std::filesystem::path& path,
                                                     const RegularFileRead& how = {});

struct FileInfo {
  bool regular = false;          // a regular file (not a folder, a device, ...)
  std::uint64_t size = 0;        // bytes
  std::int64_t modified_ns = 0;  // last modification, nanoseconds since the Unix epoch
};

// The file's metadata, following links, or none when the file system gives none
// (no such file, no access, a link that leads nowhere).
std::optional<FileInfo> file_info(const std::filesystem::path& path);

}  // namespace vorn::util
