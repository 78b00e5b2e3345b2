#pragma once
// Whole-file replacement: the new bytes go to ".NAME.tmp" beside the target, are
// forced to disk, and are renamed over the target in one step, so a reader sees
// either the old or the new content. A failure leaves the target as it was (the
// temporary file may stay behind and is reused by the next call).
//
// Writers of one target inside this process are serialised, because they would
// otherwise share the one temporary file.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vorn::util {

struct WriteOptions {
  // Permission bits of the written file; nullopt keeps the default (0666 less
  // the umask, or the mode of a temporary file left by an earlier failure).
  std::optional<mode_t> mode;
};

Result<void> write_atomic(const std::filesystem::path& path, std::string_view bytes,
                          WriteOptions options = {});

// The system's text for `err`, as "No such file or directory (os error 2)".
std::string os_error_text(int err);

}  // namespace vorn::util
