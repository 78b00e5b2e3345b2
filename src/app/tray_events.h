#pragma once
// The tray icon with its menu, the handlers of its events, and the
// window-event listener that turns a close into a hide. All of it runs on the
// UI thread.
#include <expected>
#include <string>
#include <string_view>

#include "host/app.h"
#include "util/result.h"

namespace vorn::app {

inline constexpr std::string_view kNavigateEvent = "quor://navigate";

host::TraySpec tray_spec();

// Builds the tray icon with tray_spec() and the two handlers below.
Result<void> build_tray(host::App& app);

void show_main_window(host::App& app);
void on_tray_menu_event(host::App& app, std::string_view id);
void on_tray_icon_event(host::App& app, const host::TrayIconEvent& event);

enum class WindowEvent { CloseRequested, Destroyed };

// Returns true when the event is cancelled (a close request turned into a hide).
// A close request goes ahead when the close-to-tray setting is off, and also
// when there is no tray icon: a hidden window could then never be shown again.
// When the main window is gone and there is no tray icon, the program ends.
bool on_window_event(host::App& app, std::string_view label, WindowEvent event);

// The close-to-tray setting (minimizeToTray), read without a lock.
bool minimize_to_tray(const host::App& app);

}  // namespace vorn::app
