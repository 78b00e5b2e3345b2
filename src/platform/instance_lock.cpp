#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/folders.h"
#include "util/fd.h"
#include "util/result.h"

namespace vorn::platform {

Result<InstanceLock::Outcome> InstanceLock::take(const std::filesystem::path& data_dir) {
  VORN_TRY_VOID(create_private_dirs(data_dir));
  // Read-only is enough for flock, and lets a copy that finds the lock taken
  // open it in a folder it may not write.
  const auto path = data_dir / kInstanceLockName;
  util::Fd fd(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600));
  if (fd.get() < 0) return std::unexpected(util::os_error_text(errno));
  int r;
  do r = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r != 0 && errno == EWOULDBLOCK) return Outcome{true, InstanceLock()};
  if (r != 0) return std::unexpected(util::os_error_text(errno));
  return Outcome{false, InstanceLock(std::move(fd))};
}

}  // namespace vorn::platform
