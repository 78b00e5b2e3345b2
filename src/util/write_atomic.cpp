#include "util/write_atomic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>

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

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

Result<void> write_atomic(const std::filesystem::path& path, std::string_view bytes,
                          WriteOptions options) {
  if (path.empty() || !path.has_relative_path())
    return std::unexpected(std::string("target path has no parent"));
  const auto name = path.filename().string();
  if (name.empty() || name == "." || name == ".." || !utf8::is_valid(name))
    return std::unexpected(std::string("target filename invalid"));
  const auto folder = path.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(os_error_text(ec.value()));
  }
  const auto temp = folder / ("." + name + ".tmp");

  std::lock_guard lock(target_lock(path));
  // The name is fixed and the folder may be writable by others, so what stands at
  // it is removed (a link goes, never its target) and the file is created anew,
  // never opened through a link and never wider than its final mode. A folder
  // there is not removed: the write fails.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return std::unexpected(os_error_text(errno));
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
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
  if (::rename(temp.c_str(), path.c_str()) != 0) return std::unexpected(os_error_text(errno));
  return {};
}

}  // namespace vorn::util
