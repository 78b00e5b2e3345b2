#include "support/rename_fault.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace vorn::testing {
namespace {

std::mutex g_mutex;
std::string g_suffix;  // under g_mutex
std::atomic<int> g_errno{0};
std::atomic<int> g_refused{0};

bool refuses(const char* from) {
  if (g_errno == 0 || from == nullptr) return false;
  std::lock_guard lock(g_mutex);
  const std::size_t n = std::strlen(from);
  return n >= g_suffix.size() &&
         g_suffix.compare(0, g_suffix.size(), from + n - g_suffix.size()) == 0;
}

}  // namespace

RenameFault::RenameFault(std::string suffix, int err) {
  {
    std::lock_guard lock(g_mutex);
    g_suffix = std::move(suffix);
  }
  g_refused = 0;
  g_errno = err;
}

RenameFault::~RenameFault() {
  g_errno = 0;
}

int RenameFault::refused() const {
  return g_refused.load();
}

}  // namespace vorn::testing

// The program's own calls bind to this definition at link time, and the shared
// libraries' through the dynamic symbol table; the system's rename is the next one.
extern "C" int rename(const char* from, const char* to) {
  using namespace vorn::testing;
  static const auto system_rename =
      reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
  if (refuses(from)) {
    ++g_refused;
    errno = g_errno.load();
    return -1;
  }
  return system_rename(from, to);
}
