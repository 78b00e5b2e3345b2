#include "logging/log.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "util/failure_report.h"

namespace vorn::logging {
namespace {

struct EarlyRecord {
  Level level;
  std::string target;
  std::string message;
};

std::atomic<int> g_max_level{static_cast<int>(Level::Off)};
// False until the first sink: records of every level pass to the early list.
std::atomic<bool> g_sink_installed{false};
// Guards the sink and the early list together, so that the early records reach
// the first sink before any record written after it was installed.
std::mutex g_sink_mutex;
std::shared_ptr<Sink> g_sink;
std::vector<EarlyRecord> g_early;
std::size_t g_early_dropped = 0;

// util's own failures (a task or loop that threw) come here once a sink is set.
void report_util_failure(std::string_view target, std::string_view message) {
  write(Level::Error, target, message);
}

// Under g_sink_mutex: the early records to `sink`, in order, as the maximum
// level lets them through; the list is empty afterwards.
void hand_over_early(Sink& sink) {
  const Level max = max_level();
  for (const auto& record : g_early)
    if (passes(record.level, max)) sink.log(record.level, record.target, record.message);
  if (g_early_dropped > 0 && passes(Level::Warn, max))
    sink.log(
        Level::Warn, "VORN",
        fmt::format("{} records logged before the log was opened were not kept", g_early_dropped));
  g_early.clear();
  g_early.shrink_to_fit();
  g_early_dropped = 0;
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
Level passing_level() {
  return g_sink_installed.load() ? max_level() : Level::Trace;
}

bool sink_installed() {
  return g_sink_installed.load();
}

void set_sink(std::shared_ptr<Sink> sink) {
  util::set_failure_reporter(&report_util_failure);
  std::lock_guard lock(g_sink_mutex);
  g_sink = std::move(sink);
  if (g_sink && !g_sink_installed.load()) {
    hand_over_early(*g_sink);
    g_sink_installed.store(true);
  }
}

void write(Level level, std::string_view target, std::string_view message) {
  if (!enabled(level)) return;
  std::shared_ptr<Sink> sink;
  {
    std::lock_guard lock(g_sink_mutex);
    if (!g_sink_installed.load()) {
      if (g_early.size() < kEarlyRecordLimit)
        g_early.push_back({level, std::string(target), std::string(message)});
      else
        ++g_early_dropped;
      return;
    }
    sink = g_sink;
  }
  if (sink) sink->log(level, target, message);
}

void reset() {
  std::lock_guard lock(g_sink_mutex);
  g_sink.reset();
  g_sink_installed.store(false);
  g_max_level.store(static_cast<int>(Level::Off));
  g_early.clear();
  g_early_dropped = 0;
}

}  // namespace vorn::logging
