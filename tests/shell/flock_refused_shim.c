/* Preloaded into the program (LD_PRELOAD): flock() fails on every descriptor
 * with the errno named by VORN_TEST_FLOCK_ERRNO (EBADF, ENOLCK, EOPNOTSUPP or
 * EINVAL), as a file system that does not do flock answers: NFSv4 on a
 * descriptor not open for writing, NFSv3 without a lock daemon, several FUSE
 * and shared-folder file systems. Without the variable, or with another
 * name, flock is left as it is, so a mistyped test fails instead of passing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>

static int refused_errno(void) {
  static const struct {
    const char* name;
    int value;
  } known[] = {
      {"EBADF", EBADF}, {"ENOLCK", ENOLCK}, {"EOPNOTSUPP", EOPNOTSUPP}, {"EINVAL", EINVAL}};
  const char* name = getenv("VORN_TEST_FLOCK_ERRNO");
  if (!name) return 0;
  for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i)
    if (strcmp(name, known[i].name) == 0) return known[i].value;
  return 0;
}

int flock(int fd, int operation) {
  const int err = refused_errno();
  if (err) {
    errno = err;
    return -1;
  }
  int (*real)(int, int) = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
  return real ? real(fd, operation) : (errno = ENOSYS, -1);
}
