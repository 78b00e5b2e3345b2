#include "platform/folders.h"

#include <sys/stat.h>

#include <cerrno>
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

// 0 when `dir` is made now or is a folder already (another process may have
// made it meanwhile); otherwise the errno.
int make_one(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) == 0) return 0;
  const int err = errno;
  if (err != EEXIST) return err;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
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

Result<void> create_private_dirs(const std::filesystem::path& dir) {
  int err = make_one(dir);
  const auto parent = dir.parent_path();
  if (err == ENOENT && !parent.empty() && parent != dir) {
    VORN_TRY_VOID(create_private_dirs(parent));
    err = make_one(dir);
  }
  if (err != 0) return std::unexpected(util::os_error_text(err));
  return {};
}

}  // namespace vorn::platform
