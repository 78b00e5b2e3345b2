#include "app/website_data.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>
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

// What WebKitGTK makes in a website data manager's base folders (the names of
// its versions since the website data manager came, 2.10): any other entry
// means the folder is not WebKit's, or no longer only WebKit's.
constexpr std::string_view kDataFolders[] = {
    "localstorage", "databases",      "storage",   "deviceidhashsalts",      "mediakeys",
    "itp",          "serviceworkers", "indexeddb", "resourceloadstatistics", "hsts"};
constexpr std::string_view kCacheFolders[] = {"WebKitCache", "CacheStorage", "applications",
                                              "storage"};
// SQLite files with their companions ("-wal", "-shm", "-journal").
constexpr std::string_view kCacheFiles[] = {"hsts-storage.sqlite"};

bool webkit_folder(std::string_view name, WebsiteFolder kind) {
  const auto& names = kind == WebsiteFolder::Data
                          ? std::span<const std::string_view>(kDataFolders)
                          : std::span<const std::string_view>(kCacheFolders);
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool webkit_file(std::string_view name, WebsiteFolder kind) {
  if (kind == WebsiteFolder::Data) return false;
  for (const std::string_view file : kCacheFiles) {
    if (!name.starts_with(file)) continue;
    const std::string_view rest = name.substr(file.size());
    if (rest.empty() || rest == "-wal" || rest == "-shm" || rest == "-journal") return true;
  }
  return false;
}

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

// The folder is `b` or holds it, or lies inside it: by the paths they resolve
// to, so that neither a link nor "." or ".." hides it.
bool overlaps(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const fs::path ra = fs::weakly_canonical(a, ec);
  if (ec) return true;
  const fs::path rb = fs::weakly_canonical(b, ec);
  if (ec) return true;
  const auto within = [](const fs::path& inner, const fs::path& outer) {
    return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first ==
           outer.end();
  };
  return within(ra, rb) || within(rb, ra);
}

}  // namespace

bool has_webkit_layout(const fs::path& dir, WebsiteFolder kind) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return false;
  bool any = false;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return false;
    const std::string name = it->path().filename().string();
    const auto type = it->symlink_status(ec).type();
    if (ec) return false;
    const bool known = type == fs::file_type::directory ? webkit_folder(name, kind)
                       : type == fs::file_type::regular ? webkit_file(name, kind)
                                                        : false;
    if (!known) return false;
    any = true;
  }
  return !ec && any;
}

Result<WebsiteMove> move_former_website_data(const fs::path& user_dir, const fs::path& new_dir,
                                             WebsiteFolder kind) {
  const fs::path old_dir = user_dir / kFormerFolderName;
  std::error_code ec;
  if (fs::is_directory(new_dir.parent_path(), ec)) remove_killed_moves(new_dir);
  if (!fs::is_directory(old_dir, ec)) return WebsiteMove::Nothing;
  if (fs::exists(fs::symlink_status(new_dir, ec))) return WebsiteMove::Nothing;
  if (!has_webkit_layout(old_dir, kind) || overlaps(old_dir, new_dir.parent_path()))
    return WebsiteMove::Foreign;
  VORN_TRY_VOID(util::create_private_dirs(new_dir.parent_path()));
  if (fs::is_symlink(old_dir, ec)) return relink(old_dir, new_dir);
  fs::rename(old_dir, new_dir, ec);
  if (!ec) return WebsiteMove::Moved;
  if (ec.value() != EXDEV) return std::unexpected(failure("cannot move", old_dir, ec));
  if (kind == WebsiteFolder::Data) VORN_TRY_VOID(copy_into_place(old_dir, new_dir));
  // A real folder of WebKit's layout (checked above), inside the user's folder:
  // remove_all takes a link inside as the link, never what it leads to.
  fs::remove_all(old_dir, ec);
  if (ec)
    return std::unexpected(failure(
        kind == WebsiteFolder::Data ? "copied, but cannot remove" : "cannot remove", old_dir, ec));
  return kind == WebsiteFolder::Data ? WebsiteMove::Moved : WebsiteMove::Dropped;
}

}  // namespace vorn::app
