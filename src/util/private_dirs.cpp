#include "util/private_dirs.h"

#include <sys/stat.h>

#include <cerrno>

namespace vorn::util {
namespace {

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

// 0 or the errno of the first folder that could not be made.
int make_with_parents(const std::filesystem::path& dir) {
  int err = make_one(dir);
  const auto parent = dir.parent_path();
  if (err == ENOENT && !parent.empty() && parent != dir) {
    if (const int above = make_with_parents(parent); above != 0) return above;
    err = make_one(dir);
  }
  return err;
}

}  // namespace

Result<void> create_private_dirs(const std::filesystem::path& dir) {
  if (const int err = make_with_parents(dir); err != 0)
    return std::unexpected("cannot make " + dir.string() + ": " + os_error_text(err));
  return {};
}

}  // namespace vorn::util
