#include "util/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/fd.h"
#include "util/result.h"

namespace vorn::util {
namespace {

// Reads `fd` to its end. The string is first sized to what the file claims: a
// catalogue is megabytes, and growing the string as it comes copies it again and
// again. The file may hold more by now, or claim nothing (/proc): the rest as it
// comes.
Result<std::string> read_to_end(int fd, std::uint64_t claimed) {
  std::string text(claimed, '\0');
  std::size_t have = 0;
  while (have < text.size()) {
    const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(os_error_text(errno));
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  text.resize(have);
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(os_error_text(errno));
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

std::uint64_t claimed_size(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0
             ? static_cast<std::uint64_t>(st.st_size)
             : 0;
}

Result<std::string> read_opened(const Fd& file) {
  if (file.get() < 0) return std::unexpected(os_error_text(errno));
  return read_to_end(file.get(), claimed_size(file.get()));
}

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path) {
  return read_opened(Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)));
}

Result<std::string> read_file_at(int folder, const char* name) {
  return read_opened(Fd(::openat(folder, name, O_RDONLY | O_CLOEXEC)));
}

Result<std::optional<std::string>> read_regular_file(const std::filesystem::path& path,
                                                     const RegularFileRead& how) {
  const std::string name = path.filename().string();
  const Fd file(::open(path.c_str(),
                       O_RDONLY | O_CLOEXEC | O_NONBLOCK | (how.follow_links ? 0 : O_NOFOLLOW)));
  if (file.get() < 0 && errno == ENOENT) return std::nullopt;
  if (file.get() < 0 && errno == ELOOP && !how.follow_links)
    return std::unexpected(name + " is a symbolic link");
  if (file.get() < 0) return std::unexpected(os_error_text(errno));
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return std::unexpected(os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(name + " is not a regular file");
  if (how.check) VORN_TRY_VOID(how.check(st));
  return read_to_end(file.get(), static_cast<std::uint64_t>(st.st_size));
}

std::optional<FileInfo> file_info(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileInfo{
      S_ISREG(st.st_mode), static_cast<std::uint64_t>(st.st_size),
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace vorn::util
