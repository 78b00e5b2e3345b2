#include "util/write_atomic.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <mutex>

#include "util/fd.h"
#include "util/result.h"
#include "util/utf8.h"

namespace vorn::util {
namespace {

// Striped locks keyed by the target's absolute path: writers of one target always
// meet on the same mutex; unrelated targets rarely do, and only one stripe is ever
// held by a call, so the stripes cannot deadlock.
std::mutex& target_lock(const std::filesystem::path& target) {
  static std::array<std::mutex, 64> stripes;
  std::error_code ec;
  auto absolute = std::filesystem::absolute(target, ec);
  const auto& key = ec ? target : absolute;
  return stripes[std::hash<std::string>{}(key.lexically_normal().string()) % stripes.size()];
}

}  // namespace

Result<void> write_atomic(const std::filesystem::path& path, std::string_view bytes,
                          WriteOptions options) {
  if (path.empty() || !path.has_relative_path())
    return std::unexpected(std::string("target path has no parent"));
  const auto name = path.filename().string();
  if (name.empty() || name == "." || name == ".." || !utf8::is_valid(name))
    return std::unexpected(std::string("target filename invalid"));
  const auto parent = path.parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return std::unexpected(os_error_text(ec.value()));
  }
  const auto folder_path = parent.empty() ? std::filesystem::path(".") : parent;
  const auto temp = "." + name + ".tmp";

  std::lock_guard lock(target_lock(path));
  // Every step below goes through this one handle of the folder, so they all act
  // in the folder that is locked and synced, whatever its path leads to meanwhile.
  Fd folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return std::unexpected(os_error_text(errno));
  // Other processes (a second instance, a tool) write the same targets. The lock
  // is on the folder because nothing at the temporary name is stable: each writer
  // removes what stands there and renames its own file away, so a lock on that
  // file would be on an inode the next writer no longer finds. flock excludes
  // between two handles of one process too; the mutex above keeps this process's
  // writers in turn also where a file system emulates flock with record locks.
  while (::flock(folder.get(), LOCK_EX) != 0)
    if (errno != EINTR) return std::unexpected(os_error_text(errno));

  // The name is fixed and the folder may be writable by others, so what stands at
  // it is removed (a link goes, never its target) and the file is created anew,
  // never opened through a link and never wider than its final mode. A folder
  // there is not removed: the write fails.
  if (::unlinkat(folder.get(), temp.c_str(), 0) != 0 && errno != ENOENT)
    return std::unexpected(os_error_text(errno));
  Fd fd(::openat(folder.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 options.mode.value_or(0666)));
  if (fd.get() < 0) return std::unexpected(os_error_text(errno));
  // The umask may have narrowed a given mode at creation.
  if (options.mode && ::fchmod(fd.get(), *options.mode) != 0)
    return std::unexpected(os_error_text(errno));

  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    if (n == 0) return std::unexpected(std::string("failed to write whole buffer"));
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return std::unexpected(os_error_text(errno));
  if (::close(fd.release()) != 0) return std::unexpected(os_error_text(errno));
  if (::renameat(folder.get(), temp.c_str(), folder.get(), name.c_str()) != 0)
    return std::unexpected(os_error_text(errno));
  // The rename lives in the folder's entries until the folder reaches the disk: a
  // crash before that could bring the old file back after a reported success.
  if (::fsync(folder.get()) != 0)
    return std::unexpected(std::string(kReplacedNotSynced) + os_error_text(errno));
  return {};
}

}  // namespace vorn::util
