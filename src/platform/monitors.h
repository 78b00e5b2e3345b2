#pragma once
// The monitors of an X display as XRandR lists them (XRRGetMonitors), in
// physical pixels. GDK 3 leaves out monitors that have no output (as under
// Xvfb with monitors set by hand), so the shell takes this list instead.
#include <cstdint>
#include <optional>
#include <vector>

namespace vorn::platform::x11 {

struct MonitorBounds {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// `display` is an Xlib ::Display*; none when XRandR cannot answer.
std::optional<std::vector<MonitorBounds>> randr_monitors(void* display);

}  // namespace vorn::platform::x11
