#pragma once
// The process-wide logging front end: records with a level, a target and a
// message. Once a sink has been installed, records above the current maximum
// level are dropped before they are formatted.
//
// Before the first sink (the file logger, installed once the data folder and
// the settings are read) every record is kept in a short list, up to
// kEarlyRecordLimit of them in order; the first sink installed takes them,
// filtered by the maximum level at that moment, before any later record, and a
// warning that counts what did not fit. So the start's own notes (the folders
// made, the website data moved, the single-instance check) reach the log as
// every other record does. A process that never installs a sink keeps at most
// that list.
#include <fmt/format.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vorn::logging {

// From the most to the least severe; a record passes when level <= max level.
enum class Level : int { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

std::string_view level_name(Level level);  // "ERROR", "WARN", ...

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void log(Level level, std::string_view target, std::string_view message) = 0;
};

// Records logged before the first sink that it takes: enough for a start's
// notes; what comes beyond them before a sink is counted, not kept.
inline constexpr std::size_t kEarlyRecordLimit = 64;

void set_max_level(Level level);
Level max_level();
// The level up to which records are formatted now: the maximum level once a
// sink was installed, every level before.
Level passing_level();
// Whether a record of `level` passes the maximum level `max`.
inline bool passes(Level level, Level max) {
  return level != Level::Off && static_cast<int>(level) <= static_cast<int>(max);
}
inline bool enabled(Level level) {
  return passes(level, passing_level());
}

// Whether a sink has been installed: before, records wait in the early list
// and reach no file if the process ends first.
bool sink_installed();

// Replaces the process-wide sink (nullptr removes it). The first sink other
// than nullptr takes the records kept so far (see above): set the level first.
void set_sink(std::shared_ptr<Sink> sink);
void write(Level level, std::string_view target, std::string_view message);

// Back to a process's start: no sink, level Off, records kept again from an
// empty list. For tests.
void reset();

}  // namespace vorn::logging

#define VORN_LOG(level, target, ...)                                     \
  do {                                                                   \
    if (::vorn::logging::enabled(level))                                 \
      ::vorn::logging::write(level, target, ::fmt::format(__VA_ARGS__)); \
  } while (0)
#define VORN_LOG_ERROR(target, ...) VORN_LOG(::vorn::logging::Level::Error, target, __VA_ARGS__)
#define VORN_LOG_WARN(target, ...) VORN_LOG(::vorn::logging::Level::Warn, target, __VA_ARGS__)
#define VORN_LOG_INFO(target, ...) VORN_LOG(::vorn::logging::Level::Info, target, __VA_ARGS__)
#define VORN_LOG_DEBUG(target, ...) VORN_LOG(::vorn::logging::Level::Debug, target, __VA_ARGS__)
