#include "lcu/tools/mirror_outage.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vorn::lcu::tools {

Outage& champion_outage(const std::filesystem::path& cache_file) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<Outage>> outages;
  std::lock_guard lock(mutex);
  auto& outage = outages[cache_file.string()];
  if (!outage) outage = std::make_unique<Outage>();
  return *outage;
}

void OutageWatch::failed() {
  if (++failed_ == 1 && outage_.begin()) began_ = true;
}

logging::Level OutageWatch::request_failure_level() {
  if (began_ && !warned_) {
    warned_ = true;
    return logging::Level::Warn;
  }
  return logging::Level::Debug;
}

logging::Level OutageWatch::other_failure_level() const {
  return outage_.down() ? logging::Level::Debug : logging::Level::Warn;
}

bool OutageWatch::ends_outage() {
  return failed_ == 0 && answered_ > 0 && outage_.end();
}

}  // namespace vorn::lcu::tools
