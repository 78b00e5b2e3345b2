/*
 * Creates, places, fills and hides the overlay window through the app's shell. create_window has
 * to come first, since show_payload and hide do nothing without the window. The platform object in
 * the app's states supplies the window list by which position_window finds the game.
 */
#include <nlohmann/json.hpp>

#include "modes/aram/mayhem/overlay.h"
#include "modes/aram/mayhem/overlay/placement.h"
#include "util/result.h"

namespace vorn::modes::aram::mayhem::overlay {

std::shared_ptr<OverlayPlatform> x11_platform() {
  auto p = std::make_shared<OverlayPlatform>();
  p->windows = platform::x11_top_level_windows();
  // Opens nothing yet: the key state is created on the thread that calls this.
  p->open_key_state = [] { return platform::x11_key_state(); };
  return p;
}

std::shared_ptr<OverlayPlatform> platform_of(const host::App& app) {
  // A platform registered beforehand wins over the X11 one, which is made only when none is found.
  if (auto p = app.states().try_get<OverlayPlatform>()) return p;
  app.states().manage(x11_platform());
  return app.states().try_get<OverlayPlatform>();
}

host::WindowSpec window_spec() {
  host::WindowSpec w;
  w.label = std::string(kOverlayLabel);
  w.title = "沃恩助手 · 海克斯推荐";
  w.width = kOverlayWidth;
  w.height = kOverlayHeight;
  // Starts hidden; show_payload reveals it after placing it and sending the data.
  w.visible = false;
  w.focused = false;
  w.decorated = false;
  w.transparent = true;
  w.always_on_top = true;
  w.focusable = false;
  w.skip_taskbar = true;
  w.click_through = true;
  w.popup = true;
  // The panel listens to its data alone; the hidden page is not woken for the rest.
  w.events = {std::string(kOverlayDataEvent)};
  return w;
}

Result<void> create_window(const host::App& app) {
  auto& shell = app.shell();
  // A repeated call succeeds without moving or rebuilding the existing window.
  if (shell.has_window(kOverlayLabel)) return {};
  if (auto made = shell.create_window(window_spec()); !made) return made;
  position_window(app);
  return {};
}

void position_window(const host::App& app) {
  auto& shell = app.shell();
  MonitorChoice choice;
  choice.main_exists = shell.has_window(kMainLabel);
  if (auto p = platform_of(app); p && p->windows)
    if (auto game = find_game_window(p->windows->list())) choice.game = game->rect;
  if (choice.game && choice.main_exists) choice.monitors = shell.monitors();
  if (choice.main_exists) choice.main_current = shell.current_monitor(kMainLabel);
  choice.overlay_current = shell.current_monitor(kOverlayLabel);
  auto monitor = choose_monitor(choice);
  // With no monitor chosen the window stays where it is.
  if (!monitor) return;
  Point at = overlay_position(*monitor);
  (void)shell.set_window_position(kOverlayLabel, at.x, at.y);
}

void show_payload(const host::App& app, MayhemOverlayPayload payload,
                  std::function<bool(const MayhemOverlayPayload&)> still_wanted) {
  const host::App* a = &app;
  app.shell().run_on_ui([a, payload = std::move(payload), still_wanted = std::move(still_wanted)] {
    // Checked on the UI side just before showing, because the state may have changed while this
    // was queued; an empty function means no check.
    if (still_wanted && !still_wanted(payload)) return;
    auto& shell = a->shell();
    if (!shell.has_window(kOverlayLabel)) return;
    // Placed anew for each payload, as the game window may have moved. The data is then sent
    // before the window is shown; the other order would reveal the previous content first.
    position_window(*a);
    shell.emit_text(kOverlayDataEvent, payload.serialize());
    (void)shell.show_window(kOverlayLabel);
  });
}

void hide(const host::App& app) {
  auto& shell = app.shell();
  if (!shell.has_window(kOverlayLabel)) return;
  (void)shell.hide_window(kOverlayLabel);
}

}  // namespace vorn::modes::aram::mayhem::overlay
