#pragma once
// What the core needs of the desktop shell: events to every window, windows by
// label, work posted to the UI thread, and the end of the program. The GTK
// shell implements it; HeadlessShell stands in for tests and vorn-invoke.
#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace vorn::app {

class Shell {
 public:
  virtual ~Shell() = default;

  // Sends `event` with `payload` to every window. Callable from any thread.
  virtual void emit(std::string_view event, const nlohmann::ordered_json& payload) = 0;

  // Runs `fn` on the UI thread (now, when already there). Callable from any thread.
  virtual void run_on_ui(std::function<void()> fn) = 0;

  // Window operations by label; they fail with a text when there is no such window.
  virtual bool has_window(std::string_view label) const = 0;
  virtual std::expected<void, std::string> show_window(std::string_view label) = 0;
  virtual std::expected<void, std::string> hide_window(std::string_view label) = 0;
  virtual std::expected<void, std::string> focus_window(std::string_view label) = 0;
  virtual std::expected<void, std::string> unminimize_window(std::string_view label) = 0;

  // Ends the event loop; the program exits with `code` once the loops stopped.
  virtual void quit(int code) = 0;
};

}  // namespace vorn::app
