#pragma once
// What one catalogue command works with besides the career store: the
// application-data folder (where the cache files live), the clock that
// decides freshness and the game-data mirror.
#include <filesystem>

#include "lcu/tools/mirror.h"
#include "util/clock.h"

namespace vorn::lcu::tools {

struct CatalogCall {
  std::filesystem::path data_dir;
  const util::Clock& clock;
  Mirror mirror;
};

}  // namespace vorn::lcu::tools
