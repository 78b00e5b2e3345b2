#include "logging/log.h"

#include <atomic>
#include <mutex>

#include "util/failure_report.h"

namespace vorn::logging {
namespace {
std::atomic<int> g_max_level{static_cast<int>(Level::Off)};
std::mutex g_sink_mutex;
std::shared_ptr<Sink> g_sink;

// util's own failures (a task or loop that threw) come here once a sink is set.
void report_util_failure(std::string_view target, std::string_view message) {
  write(Level::Error, target, message);
}
}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      return "TRACE";
    case Level::Off:
      break;
  }
  return "OFF";
}

void set_max_level(Level level) {
  g_max_level.store(static_cast<int>(level));
}
Level max_level() {
  return static_cast<Level>(g_max_level.load());
}

void set_sink(std::shared_ptr<Sink> sink) {
  util::set_failure_reporter(&report_util_failure);
  std::lock_guard lock(g_sink_mutex);
  g_sink = std::move(sink);
}

void write(Level level, std::string_view target, std::string_view message) {
  if (!enabled(level)) return;
  std::shared_ptr<Sink> sink;
  {
    std::lock_guard lock(g_sink_mutex);
    sink = g_sink;
  }
  if (sink) sink->log(level, target, message);
}

}  // namespace vorn::logging
