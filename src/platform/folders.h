#pragma once
// The program's folders: application data under $XDG_DATA_HOME (default
// ~/.local/share) and application cache under $XDG_CACHE_HOME (default ~/.cache),
// each joined with the application identifier. They are made by
// util::create_private_dirs (util/private_dirs.h), as every folder of the program.
#include <expected>
#include <filesystem>
#include <string>

#include "util/result.h"

namespace vorn::platform {

inline constexpr const char* kAppIdentifier = "local.quor.app";

Result<std::filesystem::path> app_data_dir();
Result<std::filesystem::path> app_cache_dir();

}  // namespace vorn::platform
