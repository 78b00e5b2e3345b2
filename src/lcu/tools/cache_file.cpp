#include "lcu/tools/cache_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "json/parse.h"
#include "util/cache_age.h"
#include "util/write_atomic.h"

namespace vorn::lcu::tools {

bool is_fresh_cache(const std::filesystem::path& path, std::int64_t now_ms) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  const std::int64_t modified_ns =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  // Whole seconds below the limit: nanoseconds below the limit's nanoseconds.
  return util::is_fresh_age(now_ms * 1'000'000, modified_ns, kCacheFreshSeconds * 1'000'000'000);
}

Result<std::string> read_file_text(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) return std::unexpected(util::os_error_text(errno));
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
  if (std::ferror(file.get())) return std::unexpected(util::os_error_text(errno));
  return text;
}

Result<json::FlatDocument> read_flat_json(std::string text) {
  if (auto doc = json::FlatDocument::read(std::move(text))) return std::move(*doc);
  VORN_TRY(document, json::parse_plain(text));
  if (auto doc = json::FlatDocument::read(compact_json(document))) return std::move(*doc);
  return std::unexpected(std::string("JSON nested too deep"));
}

std::string compact_json(const nlohmann::json& value) {
  // The catalogue caches keep nlohmann's number form (1e+16), the form the flat
  // reader writes back for the item and spell catalogues (json/flat_document.h).
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vorn::lcu::tools
