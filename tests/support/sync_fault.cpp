#include "support/sync_fault.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>

namespace vorn::testing {
namespace {

std::atomic<int> g_folder_errno{0};
std::atomic<int> g_refused{0};
std::atomic<bool> g_kill_after_file_sync{false};

}  // namespace

FolderSyncFault::FolderSyncFault(int err) {
  g_refused = 0;
  g_folder_errno = err;
}

FolderSyncFault::~FolderSyncFault() {
  g_folder_errno = 0;
}

int FolderSyncFault::refused() const {
  return g_refused.load();
}

void kill_after_next_file_sync() {
  g_kill_after_file_sync = true;
}

}  // namespace vorn::testing

// The program's own calls bind to this definition at link time, and the shared
// libraries' through the dynamic symbol table; the system's fsync is the next one.
extern "C" int fsync(int fd) {
  using namespace vorn::testing;
  static const auto system_fsync = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  struct stat st {};
  const bool known = (g_folder_errno != 0 || g_kill_after_file_sync) && ::fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode) && g_folder_errno != 0) {
    ++g_refused;
    errno = g_folder_errno;
    return -1;
  }
  const int result = system_fsync(fd);
  if (known && S_ISREG(st.st_mode) && g_kill_after_file_sync) ::raise(SIGKILL);
  return result;
}
