#include "util/write_atomic.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include "util/failure_report.h"
#include "util/fd.h"
#include "util/private_dirs.h"
#include "util/result.h"
#include "util/utf8.h"

namespace vorn::util {
namespace {

namespace fs = std::filesystem;

// Attempts at a free temporary name: 62^6 names make one taken name rare and two
// in a row a sign of something else, which the open's error then names.
constexpr int kNameAttempts = 8;

std::string random_part() {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    // No entropy yet (early boot): the process, a counter and the clock are unique
    // enough for a name that O_EXCL guards anyway.
    static std::atomic<std::uint64_t> counter{0};
    bits = (static_cast<std::uint64_t>(::getpid()) << 40) ^ counter++ ^
           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    bits = (bits ^ (bits >> 31)) * 0x9E3779B97F4A7C15ull;
  }
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string part(6, '\0');
  for (auto& c : part) {
    c = kAlphabet[bits % (sizeof kAlphabet - 1)];
    bits /= sizeof kAlphabet - 1;
  }
  return part;
}

// Whether this process should sweep the leftovers of the target `name` in
// `folder` now: on its first write there, then at most every
// kStaleSweepInterval. The image cache writes a file per image, so the memory is
// bounded: when full it starts again, and a target forgotten is merely swept
// once more at its next write.
constexpr std::size_t kSweepMemory = 4096;

bool sweep_due(const fs::path& folder, std::string_view name) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::chrono::steady_clock::time_point> last;
  std::error_code ec;
  const auto absolute = fs::absolute(folder, ec);
  const auto key = ((ec ? folder : absolute).lexically_normal() / name).string();
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex);
  if (last.size() >= kSweepMemory && !last.contains(key)) last.clear();
  auto [it, first] = last.try_emplace(key, now);
  if (first) return true;
  if (now - it->second < kStaleSweepInterval) return false;
  it->second = now;
  return true;
}

bool random_part_shape(std::string_view part) {
  return part.size() == 6 && std::all_of(part.begin(), part.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

// Whether `entry` is a temporary name a write of `target` makes or made (see
// the header): ".T.XXXXXX.tmp", ".T.tmp" and, with `mkstemp_names`, ".T.XXXXXX".
bool own_leftover(std::string_view entry, std::string_view target, bool mkstemp_names) {
  if (entry.size() <= target.size() + 1 || entry.front() != '.' ||
      entry.substr(1, target.size()) != target)
    return false;
  std::string_view rest = entry.substr(1 + target.size());
  if (rest == ".tmp") return true;
  const bool tmp = rest.ends_with(".tmp");
  if (tmp) rest.remove_suffix(4);
  if (!tmp && !mkstemp_names) return false;
  return rest.size() == 7 && rest.front() == '.' && random_part_shape(rest.substr(1));
}

// Removes what killed writes of `target` left in the folder (see the header).
// Best effort: a file that cannot be examined or removed stays for a later sweep.
void remove_own_leftovers(int folder, std::string_view target, bool mkstemp_names) {
  Fd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing.get() < 0) return;
  DIR* dir = ::fdopendir(listing.get());
  if (!dir) return;
  listing.release();  // the DIR owns it now
  const uid_t user = ::geteuid();
  const std::time_t cutoff = std::time(nullptr) - std::chrono::seconds(kStaleTemporaryAge).count();
  while (const dirent* entry = ::readdir(dir)) {
    if (!own_leftover(entry->d_name, target, mkstemp_names)) continue;
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    struct stat st {};
    if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != user || st.st_mtim.tv_sec > cutoff) continue;
    ::unlinkat(folder, entry->d_name, 0);
  }
  ::closedir(dir);
}

// Removes the call's temporary file unless the rename has taken it.
class TemporaryFile {
 public:
  TemporaryFile(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
  ~TemporaryFile() {
    if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& name() const { return name_; }
  void renamed() { name_.clear(); }

 private:
  int folder_;
  std::string name_;
};

void report_sync_not_offered(const fs::path& folder, int err) {
  static std::atomic<bool> reported{false};
  if (reported.exchange(true)) return;
  report_failure("VORN",
                 "the file system of {} cannot force a folder to disk ({}): files there are "
                 "still replaced whole, but a crash may bring an old one back",
                 folder.string(), os_error_text(err));
}

std::unexpected<WriteFailure> failure(std::string text) {
  return std::unexpected(WriteFailure{std::move(text), false, false});
}

std::unexpected<WriteFailure> failure_of(int err) {
  return std::unexpected(WriteFailure{os_error_text(err), false, err == EEXIST});
}

// The answers of a file system that cannot make a hard link at all (FAT,
// VirtualBox shared folders, CIFS without the unix extensions), as opposed to a
// link it refused for a reason of this call's own.
bool no_hard_links(int err) {
  return err == EPERM || err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS;
}

// The answers of renameat2 where the kernel or the file system lacks
// RENAME_NOREPLACE (EINVAL: a file system without the flag; ENOSYS: a kernel or C
// library without the call).
bool no_rename_noreplace(int err) {
  return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP || err == EPERM;
}

// The last way to put a file where no other may stand: the final name created
// with O_EXCL and written in place. Unlike a link or a rename a reader can see
// the file before it is whole, so it is a fallback only; what this call created
// goes again when its write fails.
std::expected<void, WriteFailure> create_in_place(int folder, const std::string& name,
                                                  std::string_view bytes,
                                                  const WriteOptions& options) {
  Fd fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 options.mode.value_or(0666)));
  if (fd.get() < 0) return failure_of(errno);
  const auto undo = [&](std::string text) {
    ::unlinkat(folder, name.c_str(), 0);
    return failure(std::move(text));
  };
  if (options.mode && ::fchmod(fd.get(), *options.mode) != 0) return undo(os_error_text(errno));
  if (auto written = write_all(fd.get(), bytes); !written) return undo(written.error());
  if (::fsync(fd.get()) != 0) return undo(os_error_text(errno));
  if (::close(fd.release()) != 0) return undo(os_error_text(errno));
  return {};
}

// Puts the written temporary file at `name` only where nothing stands there
// (WriteOptions::keep_existing): linked into place (atomic on NFS too); where
// the file system makes no hard links, renamed with RENAME_NOREPLACE; where that
// flag is unknown too, created anew in place. `existed` says a file was there.
std::expected<void, WriteFailure> place_new(int folder, TemporaryFile& temp,
                                            const std::string& name, std::string_view bytes,
                                            const WriteOptions& options) {
  if (::linkat(folder, temp.name().c_str(), folder, name.c_str(), 0) == 0) {
    // Gone before the folder's sync, so that the synced folder holds the target alone.
    ::unlinkat(folder, temp.name().c_str(), 0);
    temp.renamed();
    return {};
  }
  if (!no_hard_links(errno)) return failure_of(errno);
  if (::renameat2(folder, temp.name().c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
    temp.renamed();
    return {};
  }
  if (!no_rename_noreplace(errno)) return failure_of(errno);
  if (auto made = create_in_place(folder, name, bytes, options); !made) return made;
  ::unlinkat(folder, temp.name().c_str(), 0);
  temp.renamed();
  return {};
}

}  // namespace

std::expected<void, WriteFailure> write_atomic_detailed(const fs::path& path,
                                                        std::string_view bytes,
                                                        WriteOptions options) {
  if (path.empty() || !path.has_relative_path()) return failure("target path has no parent");
  const auto name = path.filename().string();
  if (name.empty() || name == "." || name == ".." || !utf8::is_valid(name))
    return failure("target filename invalid");
  const auto parent = path.parent_path();
  if (!parent.empty()) {
    if (auto made = create_private_dirs(parent); !made) return failure(std::move(made.error()));
  }
  const auto folder_path = parent.empty() ? fs::path(".") : parent;

  // Every step below goes through this one handle of the folder, so they all act
  // in the folder that is synced, whatever its path leads to meanwhile.
  const Fd folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return failure(os_error_text(errno));
  if (sweep_due(folder_path, name)) remove_own_leftovers(folder.get(), name, false);

  // A name nobody else uses, created anew: O_EXCL|O_NOFOLLOW never opens what
  // stands there, so a link planted by whoever can write the folder leads nowhere.
  // The file is never wider than its final mode.
  std::string temp_name;
  Fd fd(-1);
  for (int attempt = 0; attempt < kNameAttempts && fd.get() < 0; ++attempt) {
    temp_name = "." + name + "." + random_part() + ".tmp";
    fd = Fd(::openat(folder.get(), temp_name.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     options.mode.value_or(0666)));
    if (fd.get() < 0 && errno != EEXIST) break;
  }
  if (fd.get() < 0) return failure(os_error_text(errno));
  TemporaryFile temp(folder.get(), temp_name);
  // The umask may have narrowed a given mode at creation.
  if (options.mode && ::fchmod(fd.get(), *options.mode) != 0) return failure(os_error_text(errno));
  if (auto written = write_all(fd.get(), bytes); !written) return failure(written.error());
  if (::fsync(fd.get()) != 0) return failure(os_error_text(errno));
  // A network file system may report a failed write only here.
  if (::close(fd.release()) != 0) return failure(os_error_text(errno));
  if (options.keep_existing) {
    if (auto placed = place_new(folder.get(), temp, name, bytes, options); !placed)
      return std::unexpected(std::move(placed.error()));
  } else if (::renameat(folder.get(), temp.name().c_str(), folder.get(), name.c_str()) != 0) {
    return failure(os_error_text(errno));
  } else {
    temp.renamed();
  }

  // The rename lives in the folder's entries until the folder reaches the disk: a
  // crash before that could bring the old file back after a reported success.
  if (::fsync(folder.get()) != 0) {
    const int err = errno;
    if (err == EINVAL || err == EOPNOTSUPP || err == ENOTSUP) {
      report_sync_not_offered(folder_path, err);
      return {};
    }
    return std::unexpected(
        WriteFailure{std::string(kReplacedNotSynced) + os_error_text(err), true, false});
  }
  return {};
}

void remove_stale_leftovers(const fs::path& path, bool mkstemp_names) {
  const auto name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return;
  const auto folder_path = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const Fd folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return;
  if (sweep_due(folder_path, name)) remove_own_leftovers(folder.get(), name, mkstemp_names);
}

Result<void> write_atomic(const fs::path& path, std::string_view bytes, WriteOptions options) {
  auto written = write_atomic_detailed(path, bytes, options);
  if (!written) return std::unexpected(std::move(written.error().text));
  return {};
}

}  // namespace vorn::util
