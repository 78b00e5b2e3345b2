#pragma once
// The overlay's plain decisions: which top-level window is the game, which
// monitor the overlay goes to and where on it. No window system in here.
//
// All sums and products are taken in 64 bits and the results clamped to the
// signed 32-bit range, so extreme rectangles and monitors neither overflow
// nor wrap around.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/shell.h"
#include "platform/game_windows.h"

namespace vorn::modes::aram::mayhem::overlay {

inline constexpr int kOverlayWidth = 680;
inline constexpr int kOverlayHeight = 390;
inline constexpr int kRightMargin = 24;
inline constexpr int kTopOffset = 118;
inline constexpr std::int64_t kMinGameWidth = 600;
inline constexpr std::int64_t kMinGameHeight = 400;
// The title and class arrive cut to these many UTF-16 units, as the game's own
// platform reads them into fixed buffers (256 and 128 units with the final zero).
inline constexpr std::size_t kTitleUnits = 255;
inline constexpr std::size_t kClassUnits = 127;
inline constexpr std::string_view kGameTitle = "league of legends (tm) client";
inline constexpr std::string_view kGameClass = "riotwindowclass";
inline constexpr std::string_view kGameTitleShort = "league of legends";

// `text` cut to at most `units` UTF-16 units (whole characters only), with the
// ASCII letters lower-cased and nothing else changed.
std::string window_text(std::string_view text, std::size_t units);

// Visible, named or classed as the game, and at least 600 x 400.
bool is_game_window(const platform::TopLevelWindow& window);
// The first game window in the given order.
std::optional<platform::TopLevelWindow> find_game_window(
    const std::vector<platform::TopLevelWindow>& windows);

// v to the nearest integer, halves away from zero, saturating; NaN gives 0.
std::int32_t nearest_i32(double v);

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// The centre of a rectangle, the halves truncated toward zero.
Point rect_centre(const platform::WindowRect& rect);

// The first monitor with x <= cx < x + width and y <= cy < y + height.
std::optional<host::Monitor> monitor_containing(const std::vector<host::Monitor>& monitors,
                                                Point centre);

struct MonitorChoice {
  std::optional<platform::WindowRect> game;            // the game window's rectangle
  bool main_exists = false;                            // the main window exists
  std::optional<std::vector<host::Monitor>> monitors;  // the shell's list, when it gave one
  std::optional<host::Monitor> main_current;           // the main window's current monitor
  std::optional<host::Monitor> overlay_current;        // the overlay's current monitor
};

// The game's monitor, else the main window's, else the overlay's own, else none.
std::optional<host::Monitor> choose_monitor(const MonitorChoice& choice);

// The overlay's outer top-left corner: 24 logical pixels from the monitor's
// right edge, 118 below its top, at the monitor's scale.
Point overlay_position(const host::Monitor& monitor);

}  // namespace vorn::modes::aram::mayhem::overlay
