#pragma once
// Small file helpers for tests.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace vorn::testing {

std::string read_text(const std::filesystem::path& path);  // "" when missing
void write_text(const std::filesystem::path& path, std::string_view text);
mode_t file_mode(const std::filesystem::path& path);  // permission bits

// Restores the process-wide logging state (no sink, level off) when it dies.
struct LoggingReset {
  ~LoggingReset();
};

}  // namespace vorn::testing
