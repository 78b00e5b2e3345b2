#pragma once
// The embedded page bundle: every file of the built page, Brotli-compressed,
// in a table generated at build time and sorted by key, plus the policy hashes
// of its scripts and the default window icon.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorn::shell::bundle {

struct Entry {
  std::string_view key;  // "/" + path below the built page folder
  const unsigned char* data;
  std::size_t size;          // compressed
  std::size_t decoded_size;  // original
};

extern const Entry kEntries[];
extern const std::size_t kEntryCount;
// "'sha256-<base64>'" of the main script first, then of each lazily loaded chunk.
extern const std::string_view kScriptHashes[];
extern const std::size_t kScriptHashCount;

// 32 x 32 pixels, 8-bit RGBA, rows from the top.
inline constexpr int kIconSize = 32;
extern const unsigned char kWindowIconRgba[kIconSize * kIconSize * 4];

const Entry* find(std::string_view key);
std::span<const std::string_view> script_hashes();

// The decoded bytes of an entry; nullopt when the stream is corrupt.
std::optional<std::string> decode(const Entry& entry);

}  // namespace vorn::shell::bundle
