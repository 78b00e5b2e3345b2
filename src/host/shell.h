#pragma once
// What the core needs of the desktop shell: events to every window, windows by
// label, work posted to the UI thread, and the end of the program. The GTK
// shell implements it; HeadlessShell stands in for tests and vorn-invoke.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace vorn::host {

// A window to create: label, page of the bundle, title, inner size and attributes.
struct WindowSpec {
  std::string label;
  std::string page = "index.html";
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;  // 0: no minimum
  int min_height = 0;
  bool centred = false;
  bool visible = true;
  bool focused = true;
  bool decorated = true;
  bool transparent = false;  // the window and its webview
  // "#rrggbb": what the window and its webview paint until the page's first frame, so a dark
  // page does not open on the theme's light grey; "" keeps the theme's colour.
  std::string background;
  bool always_on_top = false;
  bool focusable = true;
  bool skip_taskbar = false;
  bool click_through = false;  // an empty input shape: every click goes to what lies below
  // Override-redirect, raised at each show: no window manager stacks it, so a focused
  // fullscreen window, which EWMH managers keep above "always on top" ones, does not cover it.
  bool popup = false;
  // The events the page listens to, when it is a few: the shell sends it no other. Empty: all.
  std::vector<std::string> events;
};

// A monitor in physical pixels, with its scale factor (physical pixels per
// logical pixel).
struct Monitor {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale = 1.0;
  bool operator==(const Monitor&) const = default;
};

struct TrayItem {
  std::string id;
  std::string label;
};

struct TraySpec {
  std::string id;
  std::string tooltip;
  std::vector<TrayItem> items;  // plain items, in this order
};

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave } kind = Kind::Click;
  enum class Button { Left, Right, Middle } button = Button::Left;
  bool up = true;  // for clicks: the button went up
};

// A payload's text as every shell sends it to the pages.
inline std::string payload_text(const nlohmann::ordered_json& payload) {
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

class Shell {
 public:
  virtual ~Shell() = default;

  // Sends `event` with `payload` to every window. Callable from any thread.
  virtual void emit(std::string_view event, const nlohmann::ordered_json& payload) = 0;
  // The same with a payload already written as JSON text, sent as it stands:
  // the page gets the writer's own forms (1e16, 3.0), not a second writer's.
  virtual void emit_text(std::string_view event, std::string payload_text) = 0;
  // Sends a state that the caller sends again while it holds: a window whose
  // page already got the same payload for `event` is not woken for it (a page
  // that loads anew gets the next one, whatever it is).
  virtual void emit_state(std::string_view event, const nlohmann::ordered_json& payload) {
    emit(event, payload);
  }

  // Runs `fn` on the UI thread (now, when already there). Callable from any thread.
  virtual void run_on_ui(std::function<void()> fn) = 0;

  // Window operations by label; they fail with a text when there is no such window.
  virtual bool has_window(std::string_view label) const = 0;
  virtual Result<void> show_window(std::string_view label) = 0;
  virtual Result<void> hide_window(std::string_view label) = 0;
  virtual Result<void> focus_window(std::string_view label) = 0;
  virtual Result<void> unminimize_window(std::string_view label) = 0;

  // Moves the window's outer top-left corner to (x, y) in physical pixels.
  virtual Result<void> set_window_position(std::string_view label, std::int32_t x,
                                           std::int32_t y) = 0;

  // Every monitor, in the system's order; none when the list cannot be read.
  // UI thread only.
  virtual std::optional<std::vector<Monitor>> monitors() const = 0;

  // The monitor the window is on; none for no such window or no monitor.
  // UI thread only.
  virtual std::optional<Monitor> current_monitor(std::string_view label) const = 0;

  // Creates a window with the bundle's page; fails when the label exists or
  // the window cannot be built. UI thread only.
  virtual Result<void> create_window(const WindowSpec& spec) = 0;

  // Asks the window to close, as its close button does: the window-event
  // listener sees the request and may turn it into a hide.
  virtual Result<void> close_window(std::string_view label) = 0;

  // Builds the tray icon with the application's default window icon as image.
  // `on_menu` gets the id of the chosen item, `on_icon` the icon's events; both
  // run on the UI thread. UI thread only.
  virtual Result<void> build_tray(const TraySpec& spec,
                                  std::function<void(std::string_view)> on_menu,
                                  std::function<void(const TrayIconEvent&)> on_icon) = 0;

  // True while a tray icon exists through which the user can reach the program.
  virtual bool has_tray() const = 0;

  // Ends the event loop; the program exits with `code` once the loops stopped.
  virtual void quit(int code) = 0;
};

}  // namespace vorn::host
