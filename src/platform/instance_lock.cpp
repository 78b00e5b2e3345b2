#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/network_file_system.h"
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
  Outcome out;
  if (r == 0) {
    out.network = network_file_system(data_dir);
    if (!out.network) {
      out.lock = InstanceLock(std::move(fd), LinkLock());
      return out;
    }
  } else if (errno == EWOULDBLOCK) {
    out.held_elsewhere = true;
    return out;
  } else if (refuses_flock(errno)) {
    out.unlockable = util::os_error_text(errno);
    fd = util::Fd(-1);
  } else {
    return std::unexpected(util::os_error_text(errno));
  }

  VORN_TRY(link, LinkLock::take(data_dir / kInstanceLinkName));
  out.judged_by_host_name = link.judged_by_host_name;
  if (link.held_by) {
    out.held_elsewhere = true;
    out.held_by = std::move(link.held_by);
  } else {
    out.link_refused = std::move(link.no_links);
    out.lock = InstanceLock(std::move(fd), std::move(link.lock));
  }
  return out;
}

}  // namespace vorn::platform
