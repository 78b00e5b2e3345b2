#pragma once
// How a background loop logs a round that threw, in its own words: the text,
// level and target are the loop's, the shape is the same for every loop.
#include <exception>
#include <string>
#include <string_view>

#include "logging/log.h"

namespace vorn::logging {

// "<text>: <what>" at `level` under `target`. For what is no std::exception
// (null) "<text>: <unknown>", or "<text>" alone when `unknown` is empty.
inline void log_failure(Level level, std::string_view target, std::string_view text,
                        const std::exception* e, std::string_view unknown = {}) {
  if (!enabled(level)) return;
  if (e)
    write(level, target, fmt::format("{}: {}", text, e->what()));
  else if (!unknown.empty())
    write(level, target, fmt::format("{}: {}", text, unknown));
  else
    write(level, target, std::string(text));
}

}  // namespace vorn::logging
