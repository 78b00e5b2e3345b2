#pragma once
// A Shell without windows on screen: windows are labels with a visible flag,
// events are recorded, and UI work runs at once on the calling thread.
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "app/shell.h"

namespace vorn::app {

class HeadlessShell final : public Shell {
 public:
  struct Event {
    std::string name;
    nlohmann::ordered_json payload;
  };

  HeadlessShell();  // has the window "main", visible

  void emit(std::string_view event, const nlohmann::ordered_json& payload) override;
  void run_on_ui(std::function<void()> fn) override;
  bool has_window(std::string_view label) const override;
  std::expected<void, std::string> show_window(std::string_view label) override;
  std::expected<void, std::string> hide_window(std::string_view label) override;
  std::expected<void, std::string> focus_window(std::string_view label) override;
  std::expected<void, std::string> unminimize_window(std::string_view label) override;
  void quit(int code) override;

  void add_window(std::string label, bool visible);
  std::optional<bool> window_visible(std::string_view label) const;
  std::vector<Event> events() const;
  std::vector<Event> events_named(std::string_view name) const;
  std::optional<int> quit_code() const;

 private:
  std::expected<void, std::string> set_visible(std::string_view label, std::optional<bool> v);

  mutable std::mutex mutex_;
  std::map<std::string, bool, std::less<>> windows_;
  std::vector<Event> events_;
  std::optional<int> quit_code_;
};

}  // namespace vorn::app
