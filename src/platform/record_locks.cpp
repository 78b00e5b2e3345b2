#include "platform/record_locks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "util/fd.h"

namespace vorn::platform {
namespace {

bool refuses_record_locks(int err) {
  return err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS;
}

}  // namespace

Result<void> can_lock_records(const std::filesystem::path& dir) {
  std::string name = (dir / ".record-lock-probe.XXXXXX").string();
  util::Fd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.get() < 0) return {};
  ::unlink(name.c_str());
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int r;
  do r = ::fcntl(fd.get(), F_SETLK, &lock);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int err = errno;
    if (refuses_record_locks(err)) return std::unexpected(util::os_error_text(err));
    return {};
  }
  lock.l_type = F_UNLCK;
  (void)::fcntl(fd.get(), F_SETLK, &lock);
  return {};
}

}  // namespace vorn::platform
