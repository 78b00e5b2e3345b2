#pragma once
// The catalogue cache files: the seven-day freshness rule and whole-file reads.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

#include "json/flat_document.h"
#include "util/result.h"

namespace vorn::lcu::tools {

inline constexpr std::int64_t kCacheFreshSeconds = 604'800;  // seven days

// Fresh when the file's metadata can be read, its modification time is not
// later than `now_ms` (milliseconds since the Unix epoch, the app clock's wall
// time) and fewer than 604,800 whole seconds have passed since then.
bool is_fresh_cache(const std::filesystem::path& path, std::int64_t now_ms);

// The whole file, or the file system's error text.
Result<std::string> read_file_text(const std::filesystem::path& path);

// A large document through the flat reader. What that reader leaves to
// nlohmann (out-of-range numbers) is read there and taken in its compact form;
// text that is not JSON gives nlohmann's error text, and nesting of 128 levels
// or more "recursion limit exceeded at line L column C".
Result<json::FlatDocument> read_flat_json(std::string text);

// Compact JSON; nlohmann::json keeps object keys in ascending byte order.
std::string compact_json(const nlohmann::json& value);

}  // namespace vorn::lcu::tools
