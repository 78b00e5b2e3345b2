/* Preloaded into the program by a test (LD_PRELOAD, see program_support's
 * use_refusal_shim): calls that fail as a file system that cannot do them
 * answers. Each refusal is set in the environment, its error by name (EBADF,
 * ENOLCK, EXDEV, ...):
 * - VORN_TEST_FLOCK_ERRNO=NAME: flock() on every descriptor but those of files
 *   under $XDG_RUNTIME_DIR, a local tmpfs on every desktop (the home's file
 *   system refuses: NFSv4 on a descriptor not open for writing, NFSv3 without
 *   a lock daemon, several FUSE and shared-folder file systems);
 * - VORN_TEST_SYMLINK_ERRNO=NAME: symlink() of every path (FAT, some SMB and
 *   FUSE mounts);
 * - VORN_TEST_RECORD_LOCK_ERRNO=NAME: fcntl() record locks (F_SETLK, F_SETLKW,
 *   F_GETLK and their F_OFD_ forms) on every descriptor, through fcntl and
 *   fcntl64 (NFS without a reachable lock daemon: ENOLCK);
 * - VORN_TEST_REFUSED_RENAME=PATH with VORN_TEST_REFUSED_RENAME_ERRNO=NAME:
 *   rename() from that one path (EXDEV: another file system; EACCES: no right);
 * - VORN_TEST_LINKAT_ERRNO=NAME: linkat() of every path (FAT, VirtualBox shared
 *   folders, CIFS without unix extensions make no hard links);
 * - VORN_TEST_REMOVALS_UNDER=DIR[:DIR...]: a guard, not a file system: remove(),
 *   unlink(), unlinkat() and rmdir() of anything that lies inside no DIR
 *   fail with EACCES and a line on standard error, so that a program that
 *   would remove what is not its own cannot harm the machine that tests it.
 * Every other call is the C library's. A name the table does not hold ends the
 * process with status 127 and a line on standard error, so a mistyped test
 * fails instead of passing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The error named by the variable `var`; 0 when it is not set. */
static int named_errno(const char* var) {
  static const struct {
    const char* name;
    int value;
  } known[] = {{"EBADF", EBADF},   {"ENOLCK", ENOLCK}, {"EOPNOTSUPP", EOPNOTSUPP},
               {"EINVAL", EINVAL}, {"EXDEV", EXDEV},   {"EACCES", EACCES},
               {"EPERM", EPERM},   {"EROFS", EROFS},   {"ENOSYS", ENOSYS},
               {"EIO", EIO}};
  const char* name = getenv(var);
  if (!name) return 0;
  for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i)
    if (strcmp(name, known[i].name) == 0) return known[i].value;
  fprintf(stderr, "refusal shim: %s names no error it knows: %s\n", var, name);
  _exit(127);
}

/* The C library's function (POSIX's way to turn dlsym's answer into one). */
#define REAL(call, symbol) (*(void**)(&(call)) = dlsym(RTLD_NEXT, symbol))

/* Whether `fd` is open on a file under $XDG_RUNTIME_DIR. */
static int in_runtime_folder(int fd) {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  char link[64], path[4096], folder[4096];
  if (!runtime || !realpath(runtime, folder)) return 0;
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 0) return 0;
  path[n] = 0;
  const size_t len = strlen(folder);
  return strncmp(path, folder, len) == 0 && path[len] == '/';
}

int flock(int fd, int operation) {
  const int err = named_errno("VORN_TEST_FLOCK_ERRNO");
  if (err && !in_runtime_folder(fd)) {
    errno = err;
    return -1;
  }
  int (*call)(int, int);
  REAL(call, "flock");
  return call ? call(fd, operation) : (errno = ENOSYS, -1);
}

int symlink(const char* target, const char* path) {
  const int err = named_errno("VORN_TEST_SYMLINK_ERRNO");
  if (err) {
    errno = err;
    return -1;
  }
  int (*call)(const char*, const char*);
  REAL(call, "symlink");
  return call ? call(target, path) : (errno = ENOSYS, -1);
}

int rename(const char* from, const char* to) {
  const char* refused = getenv("VORN_TEST_REFUSED_RENAME");
  if (refused && from && strcmp(from, refused) == 0) {
    const int err = named_errno("VORN_TEST_REFUSED_RENAME_ERRNO");
    if (err) {
      errno = err;
      return -1;
    }
  }
  int (*call)(const char*, const char*);
  REAL(call, "rename");
  return call ? call(from, to) : (errno = ENOSYS, -1);
}

static int is_record_lock(int cmd) {
  return cmd == F_SETLK || cmd == F_SETLKW || cmd == F_GETLK || cmd == F_OFD_SETLK ||
         cmd == F_OFD_SETLKW || cmd == F_OFD_GETLK;
}

/* The third argument goes on as a pointer whatever the command, as the C
 * library's own fcntl reads it. */
static int record_lock_call(const char* symbol, int fd, int cmd, void* arg) {
  if (is_record_lock(cmd)) {
    const int err = named_errno("VORN_TEST_RECORD_LOCK_ERRNO");
    if (err) {
      errno = err;
      return -1;
    }
  }
  int (*call)(int, int, ...);
  REAL(call, symbol);
  return call ? call(fd, cmd, arg) : (errno = ENOSYS, -1);
}

int fcntl(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return record_lock_call("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return record_lock_call("fcntl64", fd, cmd, arg);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  const int err = named_errno("VORN_TEST_LINKAT_ERRNO");
  if (err) {
    errno = err;
    return -1;
  }
  int (*call)(int, const char*, int, const char*, int);
  REAL(call, "linkat");
  return call ? call(from_dir, from, to_dir, to, flags) : (errno = ENOSYS, -1);
}

/* Whether the entry `name` of the folder `dir` (a descriptor, or AT_FDCWD) lies
 * inside VORN_TEST_REMOVALS_UNDER, judged by the folder's resolved path; true
 * without the variable. The entry itself is never resolved: a link is removed
 * as a link. */
static int removal_allowed(int dir, const char* name) {
  const char* under = getenv("VORN_TEST_REMOVALS_UNDER");
  if (!under || !*under) return 1;
  char path[PATH_MAX * 2];
  if (!name) return 0;
  if (name[0] == '/') {
    snprintf(path, sizeof path, "%s", name);
  } else {
    char folder[PATH_MAX];
    if (dir == AT_FDCWD) {
      if (!getcwd(folder, sizeof folder)) return 0;
    } else {
      char link[64];
      snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
      const ssize_t n = readlink(link, folder, sizeof folder - 1);
      if (n <= 0) return 0;
      folder[n] = '\0';
    }
    snprintf(path, sizeof path, "%s/%s", folder, name);
  }
  /* The folder that holds the entry, resolved; the entry's own name must be a
   * plain one. */
  char* slash = strrchr(path, '/');
  const char* base = slash + 1;
  if (strcmp(base, "") == 0 || strcmp(base, ".") == 0 || strcmp(base, "..") == 0) goto refused;
  *slash = '\0';
  char resolved[PATH_MAX];
  if (!realpath(path[0] ? path : "/", resolved)) goto refused;
  for (const char* dir_at = under; *dir_at;) {
    const char* end = strchr(dir_at, ':');
    const size_t n = end ? (size_t)(end - dir_at) : strlen(dir_at);
    if (n > 0 && strncmp(resolved, dir_at, n) == 0 && (resolved[n] == '/' || resolved[n] == '\0'))
      return 1;
    dir_at += n + (end ? 1 : 0);
  }
refused:
  fprintf(stderr, "refusal shim: removal outside %s refused: %s/%s\n", under, path, base);
  return 0;
}

#define GUARD_REMOVAL(dir, name)       \
  do {                                 \
    if (!removal_allowed(dir, name)) { \
      errno = EACCES;                  \
      return -1;                       \
    }                                  \
  } while (0)

int remove(const char* path) {
  GUARD_REMOVAL(AT_FDCWD, path);
  int (*call)(const char*);
  REAL(call, "remove");
  return call ? call(path) : (errno = ENOSYS, -1);
}

int unlink(const char* path) {
  GUARD_REMOVAL(AT_FDCWD, path);
  int (*call)(const char*);
  REAL(call, "unlink");
  return call ? call(path) : (errno = ENOSYS, -1);
}

int rmdir(const char* path) {
  GUARD_REMOVAL(AT_FDCWD, path);
  int (*call)(const char*);
  REAL(call, "rmdir");
  return call ? call(path) : (errno = ENOSYS, -1);
}

int unlinkat(int dir, const char* path, int flags) {
  GUARD_REMOVAL(dir, path);
  int (*call)(int, const char*, int);
  REAL(call, "unlinkat");
  return call ? call(dir, path, flags) : (errno = ENOSYS, -1);
}
