#include "util/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "util/result.h"

namespace vorn::util {

Result<std::string> read_file(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) return std::unexpected(os_error_text(errno));
  // Read straight into a string of the file's size: a catalogue is megabytes,
  // and growing the string as it comes copies it again and again.
  std::string text;
  struct stat st {};
  if (::fstat(::fileno(file.get()), &st) == 0 && st.st_size > 0)
    text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t have = 0;
  while (have < text.size()) {
    const std::size_t n = std::fread(text.data() + have, 1, text.size() - have, file.get());
    if (n == 0) break;
    have += n;
  }
  text.resize(have);
  // The file may have grown since: the rest as it comes.
  char buffer[16 * 1024];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get())) text.append(buffer, n);
  if (std::ferror(file.get())) return std::unexpected(os_error_text(errno));
  return text;
}

std::optional<FileInfo> file_info(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileInfo{
      S_ISREG(st.st_mode), static_cast<std::uint64_t>(st.st_size),
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace vorn::util
