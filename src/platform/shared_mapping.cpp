#include "platform/shared_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "util/system_error.h"

namespace vorn::platform {

Result<void> can_map_shared(const std::filesystem::path& dir) {
  std::string name = (dir / ".shared-map-probe.XXXXXX").string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(util::system_error_text(errno));
  ::unlink(name.c_str());
  constexpr std::size_t kSize = 4096;
  Result<void> result;
  if (::ftruncate(fd, kSize) != 0) {
    result = std::unexpected(util::system_error_text(errno));
  } else {
    void* map = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
      result = std::unexpected(util::system_error_text(errno));
    else
      ::munmap(map, kSize);
  }
  ::close(fd);
  return result;
}

}  // namespace vorn::platform
