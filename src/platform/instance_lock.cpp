#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "util/fd.h"
#include "util/private_dirs.h"
#include "util/result.h"

namespace vorn::platform {
namespace {

// The answers of a file system that does not do flock at all, as against a
// lock that another open file holds (EWOULDBLOCK).
bool refuses_flock(int err) {
  return err == EBADF || err == ENOLCK || err == EOPNOTSUPP || err == EINVAL;
}

}  // namespace

Result<InstanceLock::Outcome> InstanceLock::take(const std::filesystem::path& data_dir) {
  VORN_TRY_VOID(util::create_private_dirs(data_dir));
  const auto path = data_dir / kInstanceLockName;
  util::Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (fd.get() < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    const int write_err = errno;
    fd = util::Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(util::os_error_text(write_err));
  }
  if (fd.get() < 0) return std::unexpected(util::os_error_text(errno));
  int r;
  do r = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r == 0) return Outcome{false, {}, {}, {}, InstanceLock(std::move(fd))};
  if (errno == EWOULDBLOCK) return Outcome{true, {}, {}, {}, InstanceLock()};
  if (refuses_flock(errno)) {
    Outcome out;
    out.unlockable = util::os_error_text(errno);
    auto link = LinkLock::take(data_dir / kInstanceLinkName);
    if (!link) {
      out.link_refused = link.error();
    } else if (link->held_by) {
      out.held_elsewhere = true;
      out.held_by = std::move(link->held_by);
    } else {
      out.lock = InstanceLock(std::move(link->lock));
    }
    return out;
  }
  return std::unexpected(util::os_error_text(errno));
}

}  // namespace vorn::platform
