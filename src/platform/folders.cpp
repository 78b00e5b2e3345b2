#include "platform/folders.h"

#include <cstdlib>

#include "util/result.h"

namespace vorn::platform {
namespace {

Result<std::filesystem::path> base_dir(const char* xdg_var, const char* home_suffix) {
  if (const char* xdg = std::getenv(xdg_var); xdg && *xdg && xdg[0] == '/')
    return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
  if (!home || !*home)
    return std::unexpected(std::string("unknown path: neither ") + xdg_var + " nor HOME is set");
  return std::filesystem::path(home) / home_suffix;
}

}  // namespace

Result<std::filesystem::path> app_data_dir() {
  auto base = base_dir("XDG_DATA_HOME", ".local/share");
  if (!base) return base;
  return *base / kAppIdentifier;
}

Result<std::filesystem::path> app_cache_dir() {
  auto base = base_dir("XDG_CACHE_HOME", ".cache");
  if (!base) return base;
  return *base / kAppIdentifier;
}

}  // namespace vorn::platform
