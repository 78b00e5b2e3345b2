#pragma once
// Whole-file replacement: the new bytes go to ".NAME.tmp" beside the target, are
// forced to disk, and are renamed over the target in one step, so a reader sees
// either the old or the new content. A failure leaves the target as it was (the
// temporary file may stay behind; the next call removes it and creates it anew).
// Whatever stands at the temporary name is removed, not written through: a link
// planted there never leads the write elsewhere, and the target ends up a regular
// file.
//
// Writers of one folder take turns, inside this process and across processes (an
// advisory lock on the folder), because writers of one target share the one
// temporary file: the target always holds one whole writer's bytes, and each
// writer's result says what happened to its own. After the rename the folder is
// forced to disk too. When that last step fails the new bytes are in place but
// may not survive a crash: the error then begins with kReplacedNotSynced.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vorn::util {

struct WriteOptions {
  // Permission bits of the written file, set from its creation on; nullopt: 0666
  // less the umask.
  std::optional<mode_t> mode;
};

inline constexpr const char* kReplacedNotSynced =
    "file replaced, but its folder could not be forced to disk: ";

Result<void> write_atomic(const std::filesystem::path& path, std::string_view bytes,
                          WriteOptions options = {});

}  // namespace vorn::util
