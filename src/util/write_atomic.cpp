#include "util/write_atomic.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include "util/failure_report.h"
#include "util/fd.h"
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

// Whether this process should look for stale temporary files in `folder` now: on
// its first write there, then at most every kStaleSweepInterval. The map holds
// one entry per folder the process writes into, a handful.
bool sweep_due(const fs::path& folder) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::chrono::steady_clock::time_point> last;
  std::error_code ec;
  const auto absolute = fs::absolute(folder, ec);
  const auto key = (ec ? folder : absolute).lexically_normal().string();
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex);
  auto [it, first] = last.try_emplace(key, now);
  if (first) return true;
  if (now - it->second < kStaleSweepInterval) return false;
  it->second = now;
  return true;
}

bool temporary_name(std::string_view name) {
  return name.size() > 5 && name.front() == '.' && name.ends_with(".tmp");
}

// Removes what killed writers left in the folder (see the header). Best effort:
// a file that cannot be examined or removed stays for a later sweep.
void remove_stale_temporaries(int folder) {
  Fd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing.get() < 0) return;
  DIR* dir = ::fdopendir(listing.get());
  if (!dir) return;
  listing.release();  // the DIR owns it now
  const uid_t user = ::geteuid();
  const std::time_t cutoff = std::time(nullptr) - std::chrono::seconds(kStaleTemporaryAge).count();
  while (const dirent* entry = ::readdir(dir)) {
    if (!temporary_name(entry->d_name)) continue;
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
  return std::unexpected(WriteFailure{std::move(text), false});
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
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return failure(os_error_text(ec.value()));
  }
  const auto folder_path = parent.empty() ? fs::path(".") : parent;

  // Every step below goes through this one handle of the folder, so they all act
  // in the folder that is synced, whatever its path leads to meanwhile.
  const Fd folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return failure(os_error_text(errno));
  if (sweep_due(folder_path)) remove_stale_temporaries(folder.get());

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
  if (::renameat(folder.get(), temp.name().c_str(), folder.get(), name.c_str()) != 0)
    return failure(os_error_text(errno));
  temp.renamed();

  // The rename lives in the folder's entries until the folder reaches the disk: a
  // crash before that could bring the old file back after a reported success.
  if (::fsync(folder.get()) != 0) {
    const int err = errno;
    if (err == EINVAL || err == EOPNOTSUPP || err == ENOTSUP) {
      report_sync_not_offered(folder_path, err);
      return {};
    }
    return std::unexpected(
        WriteFailure{std::string(kReplacedNotSynced) + os_error_text(err), true});
  }
  return {};
}

Result<void> write_atomic(const fs::path& path, std::string_view bytes, WriteOptions options) {
  auto written = write_atomic_detailed(path, bytes, options);
  if (!written) return std::unexpected(std::move(written.error().text));
  return {};
}

}  // namespace vorn::util
