/*
 * Mounts a folder by running outside tools and waiting for each. A failed mount does not throw but
 * leaves a reason, and the destructor unmounts only what was mounted.
 */
#include "support/fuse_mount.h"

#include <spawn.h>
#include <sys/statfs.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

extern char** environ;

namespace vorn::testing {
namespace {

constexpr unsigned long kFuseMagic = 0x65735546;

// Runs the program found on PATH; its exit status, or -1 when it did not run.
int run(std::vector<std::string> words) {
  std::vector<char*> argv;
  // The pointers refer to the strings in `words`, which must stay unchanged until the spawn.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A program ended by a signal also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool on_fuse(const std::filesystem::path& path) {
  struct statfs fs {};
  return ::statfs(path.c_str(), &fs) == 0 &&
         (static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul) == kFuseMagic;
}

}  // namespace

BindfsMount::BindfsMount(const std::filesystem::path& source, const std::string& options)
    : point_(holder_.path() / "mount") {
  std::filesystem::create_directory(point_);
  if (!std::filesystem::exists("/dev/fuse")) {
    why_not_ = "no /dev/fuse";
    return;
  }
  const int code = run({"bindfs", "-o", options, source.string(), point_.string()});
  // A zero status alone is not enough: the folder itself must now report a FUSE file system.
  mounted_ = code == 0 && on_fuse(point_);
  if (!mounted_)
    why_not_ = code < 0 ? "bindfs did not run (scripts/setup installs it)"
                        : "bindfs could not mount (status " + std::to_string(code) + ")";
}

BindfsMount::~BindfsMount() {
  if (!mounted_) return;
  // Tries the tools in turn and stops at the first success; umount is the last resort.
  for (const char* tool : {"fusermount3", "fusermount"})
    if (run({tool, "-u", "-z", point_.string()}) == 0) return;
  run({"umount", "-l", point_.string()});
}

}  // namespace vorn::testing
