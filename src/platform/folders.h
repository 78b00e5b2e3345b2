#pragma once
// The program's folders: application data under $XDG_DATA_HOME (default
// ~/.local/share) and application cache under $XDG_CACHE_HOME (default ~/.cache),
// each joined with the application identifier.
#include <expected>
#include <filesystem>
#include <string>

#include "util/result.h"

namespace vorn::platform {

inline constexpr const char* kAppIdentifier = "local.quor.app";

Result<std::filesystem::path> app_data_dir();
Result<std::filesystem::path> app_cache_dir();

// Makes `dir` and every missing folder above it with mode 0700, as the XDG
// base-directory rules ask of a program that creates its folders: settings,
// the instance lock and the caches stay the user's own, also where the home is
// open to other accounts and the umask is 022. Folders that exist (a link to
// one included) keep their modes. The system's text when one cannot be made or
// a part of the path is no folder.
Result<void> create_private_dirs(const std::filesystem::path& dir);

}  // namespace vorn::platform
