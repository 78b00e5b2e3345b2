#pragma once
// The asset scheme's scope: an address asset://localhost/<encoded absolute
// path> may name only a regular file below the image-cache folder, judged
// after percent-decoding and after resolving "..", "." and symbolic links.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vorn::app {

inline constexpr std::string_view kAssetRefusedPrefix =
    "asset protocol not configured to allow the path: ";

// The image-cache folder the scope admits: <cache dir>/quor-images.
std::filesystem::path asset_scope_root(const std::filesystem::path& cache_dir);

// `encoded` is the address after "asset://localhost/" (query and fragment
// removed). Gives the canonical path of the file, or the refusal text with the
// decoded path.
Result<std::filesystem::path> resolve_asset_path(std::string_view encoded,
                                                 const std::filesystem::path& scope_root);

struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
};

enum class RangeStatus { Whole, Partial, Unsatisfiable };

struct RangeChoice {
  RangeStatus status = RangeStatus::Whole;
  ByteRange range;
};

// Reads a "Range" header for a file of `size` bytes. A single range of the
// bytes unit is honoured; an absent header, another unit, a list of ranges or a
// malformed value serves the whole file.
RangeChoice choose_byte_range(std::optional<std::string_view> header, std::uint64_t size);

}  // namespace vorn::app
