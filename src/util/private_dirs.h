#pragma once
// The one maker of the program's folders: the data and cache folders and every
// folder under them (logs/, webkit/, the image cache, the caches of the modes),
// the tray icon's runtime folder, the parents of a file write_atomic writes.
#include <filesystem>

#include "util/result.h"

namespace vorn::util {

// Makes `dir` and every missing folder above it with mode 0700, as the XDG
// base-directory rules ask of a program that creates its folders: settings,
// the instance lock and the caches stay the user's own, also where the home is
// open to other accounts and the umask is 022. Folders that exist (a link to
// one included) keep their modes. On failure (one cannot be made, a part of the
// path is no folder) the one text "cannot make DIR: <system text>".
Result<void> create_private_dirs(const std::filesystem::path& dir);

}  // namespace vorn::util
