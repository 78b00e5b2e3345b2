#include "util/write_probe.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace vorn::util {

std::expected<void, int> try_write_in(const std::filesystem::path& dir) {
  static std::atomic<unsigned> count{0};
  // A name of this process and call; one left by a copy killed between the
  // making and the removal is another name, so a few tries find a free one.
  int err = EEXIST;
  for (int attempt = 0; attempt < 4 && err == EEXIST; ++attempt) {
    const auto probe = dir / fmt::format(".write-probe-{}-{}", ::getpid(), count++);
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
      return {};
    }
    err = errno;
  }
  return std::unexpected(err);
}

}  // namespace vorn::util
