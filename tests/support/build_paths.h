#pragma once
// Where the checked-in sources and the built programs of this build are. Only
// build_paths.cpp is compiled with the two folders, so the other test files
// stay the same across checkouts and build folders (and share the compiler cache).
#include <filesystem>

namespace vorn::testing {

std::filesystem::path source_dir();
std::filesystem::path binary_dir();

}  // namespace vorn::testing
