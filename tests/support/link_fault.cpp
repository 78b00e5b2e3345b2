#include "support/link_fault.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace vorn::testing {
namespace {

std::atomic<int> g_link_errno{0};
std::atomic<int> g_noreplace_errno{0};
std::atomic<int> g_links_refused{0};
std::atomic<int> g_renames_refused{0};

}  // namespace

NoHardLinks::NoHardLinks(int link_err, int noreplace_err) {
  g_links_refused = 0;
  g_renames_refused = 0;
  g_noreplace_errno = noreplace_err;
  g_link_errno = link_err;
}

NoHardLinks::~NoHardLinks() {
  g_link_errno = 0;
  g_noreplace_errno = 0;
}

int NoHardLinks::links_refused() const {
  return g_links_refused.load();
}

int NoHardLinks::renames_refused() const {
  return g_renames_refused.load();
}

}  // namespace vorn::testing

// The program's own calls bind to these definitions at link time; the system's
// calls are the next ones.
extern "C" int linkat(int from_dir, const char* from, int to_dir, const char* to,
                      int flags) noexcept {
  using namespace vorn::testing;
  static const auto system_linkat =
      reinterpret_cast<int (*)(int, const char*, int, const char*, int)>(
          ::dlsym(RTLD_NEXT, "linkat"));
  if (const int err = g_link_errno.load(); err != 0) {
    ++g_links_refused;
    errno = err;
    return -1;
  }
  return system_linkat(from_dir, from, to_dir, to, flags);
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned int flags) noexcept {
  using namespace vorn::testing;
  static const auto system_renameat2 =
      reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned int)>(
          ::dlsym(RTLD_NEXT, "renameat2"));
  if (const int err = g_noreplace_errno.load(); err != 0 && (flags & RENAME_NOREPLACE) != 0) {
    ++g_renames_refused;
    errno = err;
    return -1;
  }
  return system_renameat2(from_dir, from, to_dir, to, flags);
}
