#pragma once
// A Shell without windows on screen: windows are labels with a visible flag,
// events are recorded, and UI work runs at once on the calling thread.
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "host/shell.h"
#include "util/result.h"

namespace vorn::host {

class HeadlessShell final : public Shell {
 public:
  struct Event {
    std::string name;
    nlohmann::ordered_json payload;  // emit_text: its text read back (discarded when invalid)
    std::string text;                // the payload as sent
  };

  HeadlessShell();  // has the window "main", visible

  void emit(std::string_view event, const nlohmann::ordered_json& payload) override;
  void emit_text(std::string_view event, std::string payload_text) override;
  void run_on_ui(std::function<void()> fn) override;
  bool has_window(std::string_view label) const override;
  Result<void> show_window(std::string_view label) override;
  Result<void> hide_window(std::string_view label) override;
  Result<void> focus_window(std::string_view label) override;
  Result<void> unminimize_window(std::string_view label) override;
  Result<void> set_window_position(std::string_view label, std::int32_t x, std::int32_t y) override;
  std::optional<std::vector<Monitor>> monitors() const override;
  std::optional<Monitor> current_monitor(std::string_view label) const override;
  Result<void> create_window(const WindowSpec& spec) override;
  Result<void> close_window(std::string_view label) override;
  Result<void> build_tray(const TraySpec& spec, std::function<void(std::string_view)> on_menu,
                          std::function<void(const TrayIconEvent&)> on_icon) override;
  bool has_tray() const override;
  void quit(int code) override;

  // A close request is recorded and the window closed unless `on_close` (when
  // set) returns true to keep it.
  void set_close_listener(std::function<bool(std::string_view label)> on_close);
  std::optional<WindowSpec> window_spec(std::string_view label) const;
  std::optional<TraySpec> tray() const;
  void set_tray_fails(std::string error);
  // Drives the tray as a user would.
  void choose_tray_item(std::string_view id);
  void tray_icon_event(const TrayIconEvent& event);

  void add_window(std::string label, bool visible);
  // What monitors() and current_monitor() answer; none by default.
  void set_monitors(std::optional<std::vector<Monitor>> monitors);
  void set_current_monitor(std::string label, std::optional<Monitor> monitor);
  // The last position set, and every show and hide in the order asked.
  std::optional<std::pair<std::int32_t, std::int32_t>> window_position(
      std::string_view label) const;
  std::vector<std::string> visibility_log(std::string_view label) const;
  void remove_window(std::string_view label);
  std::optional<bool> window_visible(std::string_view label) const;
  std::vector<Event> events() const;
  std::vector<Event> events_named(std::string_view name) const;
  std::optional<int> quit_code() const;

 private:
  Result<void> set_visible(std::string_view label, std::optional<bool> v);

  mutable std::mutex mutex_;
  std::map<std::string, bool, std::less<>> windows_;
  std::vector<Event> events_;
  std::optional<int> quit_code_;
  std::map<std::string, WindowSpec, std::less<>> specs_;
  std::optional<std::vector<Monitor>> monitors_;
  std::map<std::string, Monitor, std::less<>> current_monitors_;
  std::map<std::string, std::pair<std::int32_t, std::int32_t>, std::less<>> positions_;
  std::map<std::string, std::vector<std::string>, std::less<>> visibility_log_;
  std::function<bool(std::string_view)> on_close_;
  std::optional<TraySpec> tray_;
  std::optional<std::string> tray_error_;
  std::function<void(std::string_view)> on_menu_;
  std::function<void(const TrayIconEvent&)> on_icon_;
};

}  // namespace vorn::host
