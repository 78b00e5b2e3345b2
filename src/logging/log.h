#pragma once
// The process-wide logging front end: records with a level, a target and a
// message. Records above the current maximum level are dropped before they are
// formatted. The sink (the file logger) is installed once at start-up; until a
// level is set the maximum is Off and nothing is logged.
#include <fmt/format.h>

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

void set_max_level(Level level);
Level max_level();
inline bool enabled(Level level) {
  return level != Level::Off && static_cast<int>(level) <= static_cast<int>(max_level());
}

// Replaces the process-wide sink (nullptr removes it).
void set_sink(std::shared_ptr<Sink> sink);
void write(Level level, std::string_view target, std::string_view message);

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
