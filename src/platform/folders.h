#pragma once
// The program's folders: application data under $XDG_DATA_HOME (default
// ~/.local/share) and application cache under $XDG_CACHE_HOME (default ~/.cache),
// each joined with the application identifier.
#include <expected>
#include <filesystem>
#include <string>

namespace vorn::platform {

inline constexpr const char* kAppIdentifier = "local.quor.app";

std::expected<std::filesystem::path, std::string> app_data_dir();
std::expected<std::filesystem::path, std::string> app_cache_dir();

}  // namespace vorn::platform
