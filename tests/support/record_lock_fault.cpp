#include "support/record_lock_fault.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

namespace vorn::testing {
namespace {

std::atomic<int> g_errno{0};
std::atomic<int> g_refused{0};

bool is_lock_command(int cmd) {
  switch (cmd) {
    case F_SETLK:
    case F_SETLKW:
    case F_GETLK:
    case F_OFD_SETLK:
    case F_OFD_SETLKW:
    case F_OFD_GETLK:
      return true;
    default:
      return false;
  }
}

using FcntlFn = int (*)(int, int, ...);

// The third argument is passed on as a pointer whatever the command, as the
// C library's own fcntl reads it.
int forward(const char* symbol, int fd, int cmd, void* arg) {
  if (g_errno != 0 && is_lock_command(cmd)) {
    ++g_refused;
    errno = g_errno.load();
    return -1;
  }
  const auto system_call = reinterpret_cast<FcntlFn>(::dlsym(RTLD_NEXT, symbol));
  if (!system_call) {
    errno = ENOSYS;
    return -1;
  }
  return system_call(fd, cmd, arg);
}

}  // namespace

RecordLockFault::RecordLockFault(int err) {
  g_refused = 0;
  g_errno = err;
}

RecordLockFault::~RecordLockFault() {
  g_errno = 0;
}

int RecordLockFault::refused() const {
  return g_refused.load();
}

}  // namespace vorn::testing

// The program's own calls bind to these definitions at link time, and the
// shared libraries' (SQLite calls fcntl64) through the dynamic symbol table.
extern "C" int fcntl(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return vorn::testing::forward("fcntl", fd, cmd, arg);
}

extern "C" int fcntl64(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return vorn::testing::forward("fcntl64", fd, cmd, arg);
}
