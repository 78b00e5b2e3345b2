#include "app/website_data.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "util/private_dirs.h"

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

std::string moving_prefix(const fs::path& new_dir) {
  return "." + new_dir.filename().string() + ".moving-";
}

// ".NAME.moving-PID" beside `new_dir`, made by a copy below and left by a move
// that was killed. Best effort: what cannot be removed now goes at a later start.
void remove_killed_moves(const fs::path& new_dir) {
  const std::string prefix = moving_prefix(new_dir);
  std::error_code ec;
  for (fs::directory_iterator it(new_dir.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
    if (name.find_first_not_of("0123456789", prefix.size()) != std::string::npos) continue;
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);  // a link there goes itself, never what it points to
  }
}

// The copy for a move across file systems, under a name of this process's own
// beside the target, so that the target appears whole or not at all.
Result<void> copy_into_place(const fs::path& old_dir, const fs::path& new_dir) {
  const fs::path temp =
      new_dir.parent_path() / (moving_prefix(new_dir) + std::to_string(::getpid()));
  std::error_code ec;
  fs::copy(old_dir, temp, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (!ec) fs::rename(temp, new_dir, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(temp, ignored);
    return std::unexpected(failure("cannot copy", old_dir, ec));
  }
  return {};
}

// `old_link` is a link to a folder: `new_dir` links to that folder by its
// absolute path, then the old link goes.
Result<WebsiteMove> relink(const fs::path& old_link, const fs::path& new_dir) {
  std::error_code ec;
  const fs::path target = fs::canonical(old_link, ec);
  if (ec) return std::unexpected(failure("cannot resolve", old_link, ec));
  fs::create_directory_symlink(target, new_dir, ec);
  if (ec) return std::unexpected(failure("cannot link", new_dir, ec));
  fs::remove(old_link, ec);
  if (ec) return std::unexpected(failure("linked, but cannot remove", old_link, ec));
  return WebsiteMove::Linked;
}

}  // namespace

Result<WebsiteMove> move_website_data(const fs::path& old_dir, const fs::path& new_dir,
                                      WebsiteFolder kind) {
  std::error_code ec;
  if (fs::is_directory(new_dir.parent_path(), ec)) remove_killed_moves(new_dir);
  if (!fs::is_directory(old_dir, ec)) return WebsiteMove::Nothing;
  if (fs::exists(fs::symlink_status(new_dir, ec))) return WebsiteMove::Nothing;
  VORN_TRY_VOID(util::create_private_dirs(new_dir.parent_path()));
  if (fs::is_symlink(old_dir, ec)) return relink(old_dir, new_dir);
  fs::rename(old_dir, new_dir, ec);
  if (!ec) return WebsiteMove::Moved;
  if (ec.value() != EXDEV) return std::unexpected(failure("cannot move", old_dir, ec));
  if (kind == WebsiteFolder::Data) VORN_TRY_VOID(copy_into_place(old_dir, new_dir));
  fs::remove_all(old_dir, ec);
  if (ec)
    return std::unexpected(failure(
        kind == WebsiteFolder::Data ? "copied, but cannot remove" : "cannot remove", old_dir, ec));
  return kind == WebsiteFolder::Data ? WebsiteMove::Moved : WebsiteMove::Dropped;
}

}  // namespace vorn::app
