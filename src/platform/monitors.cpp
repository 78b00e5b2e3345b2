#include "platform/monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace vorn::platform::x11 {

std::optional<std::vector<MonitorBounds>> randr_monitors(void* display) {
  auto* d = static_cast<::Display*>(display);
  if (!d) return std::nullopt;
  int event_base = 0, error_base = 0;
  if (!XRRQueryExtension(d, &event_base, &error_base)) return std::nullopt;
  int count = 0;
  XRRMonitorInfo* info = XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
  if (!info) return std::nullopt;
  std::vector<MonitorBounds> out;
  out.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i)
    out.push_back({info[i].x, info[i].y,
                   static_cast<std::uint32_t>(info[i].width < 0 ? 0 : info[i].width),
                   static_cast<std::uint32_t>(info[i].height < 0 ? 0 : info[i].height)});
  XRRFreeMonitors(info);
  return out;
}

}  // namespace vorn::platform::x11
