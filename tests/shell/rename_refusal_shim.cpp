// Preloaded into the program by a test (LD_PRELOAD): rename() of the one path
// named by VORN_TEST_REFUSED_RENAME fails with the errno given in
// VORN_TEST_REFUSED_RENAME_ERRNO, as a file system that cannot do it says
// (EXDEV: another file system; EACCES: no right to). Every other rename is the
// C library's.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  const char* refused = std::getenv("VORN_TEST_REFUSED_RENAME");
  const char* err = std::getenv("VORN_TEST_REFUSED_RENAME_ERRNO");
  if (refused && err && from && std::strcmp(from, refused) == 0) {
    errno = std::atoi(err);
    return -1;
  }
  return real(from, to);
}
