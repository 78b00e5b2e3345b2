#include "util/result.h"

#include <string>

#include "util/system_error.h"

namespace vorn::util {

std::string os_error_text(int err) {
  return system_error_text(err) + " (os error " + std::to_string(err) + ")";
}

}  // namespace vorn::util
