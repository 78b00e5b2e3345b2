#include "app/website_data.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/folders.h"

namespace vorn::app {

namespace fs = std::filesystem;

fs::path website_data_dir(const fs::path& data_dir) {
  return data_dir / kWebsiteDataFolderName;
}

fs::path website_cache_dir(const fs::path& cache_dir) {
  return cache_dir / kWebsiteDataFolderName;
}

namespace {

std::string failure(std::string_view what, const fs::path& path, const std::error_code& ec) {
  return std::string(what) + " " + path.string() + ": " + util::os_error_text(ec.value());
}

// The copy for a move across file systems, under a name of this process's own
// beside the target, so that the target appears whole or not at all.
Result<void> copy_into_place(const fs::path& old_dir, const fs::path& new_dir) {
  const fs::path temp = new_dir.parent_path() / ("." + new_dir.filename().string() + ".moving-" +
                                                 std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(temp, ec);
  fs::copy(old_dir, temp, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (!ec) fs::rename(temp, new_dir, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(temp, ignored);
    return std::unexpected(failure("cannot copy", old_dir, ec));
  }
  return {};
}

}  // namespace

Result<bool> move_website_data(const fs::path& old_dir, const fs::path& new_dir) {
  std::error_code ec;
  if (!fs::is_directory(old_dir, ec)) return false;
  if (fs::exists(fs::symlink_status(new_dir, ec))) return false;
  if (auto made = platform::create_private_dirs(new_dir.parent_path()); !made)
    return std::unexpected("cannot make " + new_dir.parent_path().string() + ": " + made.error());
  fs::rename(old_dir, new_dir, ec);
  if (!ec) return true;
  if (ec.value() != EXDEV) return std::unexpected(failure("cannot move", old_dir, ec));
  VORN_TRY_VOID(copy_into_place(old_dir, new_dir));
  fs::remove_all(old_dir, ec);
  if (ec) return std::unexpected(failure("copied, but cannot remove", old_dir, ec));
  return true;
}

}  // namespace vorn::app
