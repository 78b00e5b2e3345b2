#include "util/result.h"

#include <cstring>
#include <string>

namespace vorn::util {

std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

}  // namespace vorn::util
