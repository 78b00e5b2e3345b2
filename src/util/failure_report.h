#pragma once
// How util tells of the failures it catches itself (a task body or a loop round
// that threw, a thread that could not start) without including logging, which
// is built on util: the logging front end installs the reporter when a sink is
// set. Until then such a failure goes unreported, as every log record does
// before there is a sink.
//
// Thread rule: any thread. The reporter is a plain function, installed once at
// start-up and never removed.
#include <fmt/format.h>

#include <string_view>
#include <utility>

namespace vorn::util {

// Writes `message` as an error-level record with the log target `target`.
using FailureReporter = void (*)(std::string_view target, std::string_view message);

void set_failure_reporter(FailureReporter reporter);
FailureReporter failure_reporter();

// Formats and reports a failure, or does nothing while no reporter is installed.
template <class... Args>
void report_failure(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (FailureReporter reporter = failure_reporter())
    reporter(target, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace vorn::util
