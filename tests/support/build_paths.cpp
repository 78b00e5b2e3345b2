#include "support/build_paths.h"

namespace vorn::testing {

std::filesystem::path source_dir() {
  return VORN_SOURCE_DIR;
}
std::filesystem::path binary_dir() {
  return VORN_BINARY_DIR;
}

}  // namespace vorn::testing
