/*
 * Picks the game among the top-level windows, chooses a monitor and works out the overlay's corner
 * on it. The centre of the game window's rectangle selects the monitor, with the main window's and
 * the overlay's own as fallbacks, and the monitor's scale turns the logical sizes into pixels.
 */
#include "modes/aram/mayhem/overlay/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/utf8.h"

namespace vorn::modes::aram::mayhem::overlay {

namespace {

constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

std::int32_t clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp(v, kMin32, kMax32));
}

}  // namespace

std::string window_text(std::string_view text, std::size_t units) {
  std::string out;
  std::size_t used = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    auto d = util::utf8::decode_at(text, pos);
    // Characters above U+FFFF take two UTF-16 units. With one unit left, such a character ends the
    // text instead of being split.
    std::size_t need = d.scalar > 0xFFFF ? 2 : 1;
    if (used + need > units) break;
    used += need;
    char32_t c = d.scalar;
    if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
    util::utf8::append(out, c);
    pos += d.length;
  }
  return out;
}

bool is_game_window(const platform::TopLevelWindow& window) {
  if (!window.visible) return false;
  std::string title = window_text(window.title, kTitleUnits);
  bool candidate = title.find(kGameTitle) != std::string::npos ||
                   (window_text(window.class_name, kClassUnits) == kGameClass &&
                    title.find(kGameTitleShort) != std::string::npos);
  // The size test needs a rectangle, so a window without one is turned down even when its title
  // matches.
  if (!candidate || !window.rect) return false;
  const auto& r = *window.rect;
  return static_cast<std::int64_t>(r.right) - r.left >= kMinGameWidth &&
         static_cast<std::int64_t>(r.bottom) - r.top >= kMinGameHeight;
}

std::optional<platform::TopLevelWindow> find_game_window(
    const std::vector<platform::TopLevelWindow>& windows) {
  for (const auto& w : windows)
    if (is_game_window(w)) return w;
  return std::nullopt;
}

std::int32_t nearest_i32(double v) {
  // NaN fails both comparisons below and would reach the cast, where converting it is undefined.
  if (std::isnan(v)) return 0;
  // Saturation comes before the cast because converting an out-of-range double to an integer is
  // undefined.
  if (v >= static_cast<double>(kMax32)) return static_cast<std::int32_t>(kMax32);
  if (v <= static_cast<double>(kMin32)) return static_cast<std::int32_t>(kMin32);
  return static_cast<std::int32_t>(std::round(v));  // std::round: halves away from zero
}

// Half the size is truncated, then added to the corner: left -5 and right 0 give a width of 5, a
// half of 2 and a centre of -3.
Point rect_centre(const platform::WindowRect& r) {
  std::int64_t w = static_cast<std::int64_t>(r.right) - r.left;
  std::int64_t h = static_cast<std::int64_t>(r.bottom) - r.top;
  return {clamp32(r.left + w / 2), clamp32(r.top + h / 2)};
}

std::optional<host::Monitor> monitor_containing(const std::vector<host::Monitor>& monitors,
                                                Point c) {
  for (const auto& m : monitors) {
    std::int64_t x = m.x, y = m.y;
    // The right and bottom edges are exclusive: with two monitors 1920 wide side by side, x = 1920
    // belongs to the second only.
    if (x <= c.x && c.x < x + static_cast<std::int64_t>(m.width) && y <= c.y &&
        c.y < y + static_cast<std::int64_t>(m.height))
      return m;
  }
  return std::nullopt;
}

std::optional<host::Monitor> choose_monitor(const MonitorChoice& choice) {
  // A centre outside every listed monitor falls through to the main window's monitor, as does a
  // missing list.
  if (choice.game && choice.main_exists && choice.monitors)
    if (auto m = monitor_containing(*choice.monitors, rect_centre(*choice.game))) return m;
  if (choice.main_exists && choice.main_current) return choice.main_current;
  return choice.overlay_current;
}

// Width and margin are rounded separately. On a 1920-wide monitor at 0,0 with scale 1.25 they are
// 850 and 30, so x is 1040; the top offset of 147.5 rounds to y = 148.
Point overlay_position(const host::Monitor& m) {
  std::int64_t x = static_cast<std::int64_t>(m.x) + m.width -
                   (static_cast<std::int64_t>(nearest_i32(kOverlayWidth * m.scale)) +
                    nearest_i32(kRightMargin * m.scale));
  std::int64_t y = static_cast<std::int64_t>(m.y) + nearest_i32(kTopOffset * m.scale);
  return {clamp32(x), clamp32(y)};
}

}  // namespace vorn::modes::aram::mayhem::overlay
