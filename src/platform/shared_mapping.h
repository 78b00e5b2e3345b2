#pragma once
// Whether files in a folder can be mapped into memory shared between
// processes, as SQLite's write-ahead log maps its index: FUSE file systems
// mounted with direct_io (and some others) refuse it.
#include <filesystem>

#include "util/result.h"

namespace vorn::platform {

// Makes a small file in `dir`, maps it shared and removes it again; the
// system's text when the file cannot be made or mapped.
Result<void> can_map_shared(const std::filesystem::path& dir);

}  // namespace vorn::platform
