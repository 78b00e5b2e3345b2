#include "app/tray_events.h"

#include "app/app_info.h"
#include "app/web_config.h"
#include "lcu/config.h"
#include "util/result.h"

namespace vorn::app {

host::TraySpec tray_spec() {
  return host::TraySpec{"quor-tray",
                        kProductTitle,
                        {{"show", "显示 沃恩助手"},
                         {"career", "战绩"},
                         {"search", "查询"},
                         {"game", "对局"},
                         {"settings", "设置"},
                         {"quit", "退出"}}};
}

Result<void> build_tray(host::App& app) {
  return app.shell().build_tray(
      tray_spec(), [&app](std::string_view id) { on_tray_menu_event(app, id); },
      [&app](const host::TrayIconEvent& e) { on_tray_icon_event(app, e); });
}

void show_main_window(host::App& app) {
  auto& shell = app.shell();
  if (!shell.has_window(kMainLabel)) return;
  (void)shell.show_window(kMainLabel);
  (void)shell.unminimize_window(kMainLabel);
  (void)shell.focus_window(kMainLabel);
}

void on_tray_menu_event(host::App& app, std::string_view id) {
  if (id == "quit") {
    app.shell().quit(0);
    return;
  }
  if (id == "show") {
    show_main_window(app);
    return;
  }
  if (id == "career" || id == "search" || id == "game" || id == "settings") {
    show_main_window(app);
    app.emit(kNavigateEvent, nlohmann::ordered_json(std::string(id)));
  }
}

void on_tray_icon_event(host::App& app, const host::TrayIconEvent& event) {
  if (event.kind == host::TrayIconEvent::Kind::Click &&
      event.button == host::TrayIconEvent::Button::Left && event.up)
    show_main_window(app);
}

bool minimize_to_tray(const host::App& app) {
  // The settings state is registered before any window event can arrive; the
  // setting's default holds if it were not.
  auto config = app.states().try_get<lcu::config::ConfigState>();
  return config ? config->minimize_to_tray() : true;
}

bool on_window_event(host::App& app, std::string_view label, WindowEvent event) {
  if (event == WindowEvent::Destroyed) {
    if (label == kMainLabel && !app.shell().has_tray()) app.shell().quit(0);
    return false;
  }
  if (!minimize_to_tray(app) || !app.shell().has_tray()) return false;
  (void)app.shell().hide_window(label);
  return true;
}

}  // namespace vorn::app
