/*
 * Decides which file an asset address may open and which bytes of it a request gets.
 * resolve_asset_path works on the disk, resolving both the address and the scope folder before it
 * compares them; choose_byte_range needs only the header text and a size.
 */
#include "app/asset_scope.h"

#include "app/web_config.h"
#include "util/result.h"
#include "util/whole_number.h"

namespace vorn::app {

namespace fs = std::filesystem;

fs::path asset_scope_root(const fs::path& cache_dir) {
  return cache_dir / "quor-images";
}

namespace {

// Compares whole path components, not text, so /a/bc is not below /a/b.
bool is_below(const fs::path& root, const fs::path& p) {
  auto r = root.begin(), x = p.begin();
  for (; r != root.end(); ++r, ++x) {
    if (x == p.end() || *r != *x) return false;
  }
  return x != p.end();  // strictly below: at least one more component
}

}  // namespace

Result<fs::path> resolve_asset_path(std::string_view encoded, const fs::path& scope_root) {
  auto decoded = percent_decode_strict(encoded);
  std::string shown = decoded ? *decoded : std::string(encoded);
  auto refuse = [&] { return std::unexpected(std::string(kAssetRefusedPrefix) + shown); };
  if (!decoded || decoded->empty() || decoded->front() != '/' ||
      decoded->find('\0') != std::string::npos)
    return refuse();
  std::error_code ec;
  // canonical fails on a path that does not exist, so a missing file is refused here.
  fs::path file = fs::canonical(fs::path(*decoded), ec);
  if (ec) return refuse();
  // The root is resolved too: were the cache folder reached through a symbolic link, its
  // unresolved form would match no resolved file.
  fs::path root = fs::canonical(scope_root, ec);
  if (ec) return refuse();
  if (!is_below(root, file)) return refuse();
  if (!fs::is_regular_file(file, ec) || ec) return refuse();
  return file;
}

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

RangeChoice choose_byte_range(std::optional<std::string_view> header, std::uint64_t size) {
  RangeChoice whole{RangeStatus::Whole, {}};
  if (!header) return whole;
  auto h = trim(*header);
  if (!h.starts_with("bytes=")) return whole;
  h = trim(h.substr(6));
  if (h.find(',') != std::string_view::npos) return whole;
  auto dash = h.find('-');
  if (dash == std::string_view::npos) return whole;
  auto a = trim(h.substr(0, dash)), b = trim(h.substr(dash + 1));
  RangeChoice none{RangeStatus::Unsatisfiable, {}};
  if (a.empty()) {  // suffix: the last N bytes
    auto n = util::parse_whole<std::uint64_t>(b);
    if (!n) return whole;
    if (*n == 0 || size == 0) return none;
    // With size 1000, "bytes=-200" gives 800 to 999. Capping at size keeps the unsigned
    // subtraction below from wrapping for a longer suffix.
    std::uint64_t len = *n < size ? *n : size;
    return {RangeStatus::Partial, {size - len, size - 1}};
  }
  auto first = util::parse_whole<std::uint64_t>(a);
  if (!first) return whole;
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!b.empty()) {
    auto l = util::parse_whole<std::uint64_t>(b);
    if (!l || *l < *first) return whole;
    // An end past the file is cut to its last byte: with size 1000, "bytes=900-5000" gives 900 to
    // 999.
    if (*l < last) last = *l;
  }
  // An empty file ends here for any start, since even 0 is not below size 0.
  if (*first >= size) return none;
  return {RangeStatus::Partial, {*first, last}};
}

}  // namespace vorn::app
