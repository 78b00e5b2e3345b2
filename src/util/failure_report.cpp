#include "util/failure_report.h"

#include <atomic>

namespace vorn::util {
namespace {
std::atomic<FailureReporter> g_reporter{nullptr};
}  // namespace

void set_failure_reporter(FailureReporter reporter) {
  g_reporter.store(reporter);
}

FailureReporter failure_reporter() {
  return g_reporter.load();
}

}  // namespace vorn::util
