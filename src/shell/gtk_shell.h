#pragma once
// The desktop shell on Linux: GtkWindow + WebKitWebView windows by label, the
// page scheme vorn:// and the asset scheme asset://, the command bridge, the
// events to the pages and the tray icon.
//
// Thread rule: every GTK and WebKit call happens on the thread that created the
// shell (the UI thread). Other threads reach it through run_on_ui, which posts
// to the default main context; the shell holds that context from construction
// on, so a post from a worker never runs on the worker.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/tray_events.h"
#include "host/shell.h"
#include "util/result.h"

namespace vorn::shell {

struct ShellOptions {
  bool automation = false;          // let WebKitWebDriver drive the main view
  std::string page_policy;          // Content-Security-Policy of .html answers
  std::filesystem::path cache_dir;  // the asset scheme serves <cache_dir>/quor-images only
  // WebKit keeps the page's website data in <data_dir>/webkit and its caches in
  // <cache_dir>/webkit (its own default folders while either is empty).
  std::filesystem::path data_dir;
};

class GtkShell final : public host::Shell {
 public:
  using WindowListener = std::function<bool(std::string_view label, app::WindowEvent)>;
  using Bridge = std::function<void(std::string_view label, std::string text,
                                    std::function<void(std::string)> respond)>;

  explicit GtkShell(ShellOptions options);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  void set_window_listener(WindowListener listener) { window_listener_ = std::move(listener); }
  void set_bridge(Bridge bridge) { bridge_ = std::move(bridge); }

  // Runs the event loop until quit(); returns the exit code.
  int run();

  void emit(std::string_view event, const nlohmann::ordered_json& payload) override;
  void emit_text(std::string_view event, std::string payload_text) override;
  void emit_state(std::string_view event, const nlohmann::ordered_json& payload) override;
  void run_on_ui(std::function<void()> fn) override;
  bool has_window(std::string_view label) const override;
  Result<void> show_window(std::string_view label) override;
  Result<void> hide_window(std::string_view label) override;
  Result<void> focus_window(std::string_view label) override;
  Result<void> unminimize_window(std::string_view label) override;
  Result<void> set_window_position(std::string_view label, std::int32_t x, std::int32_t y) override;
  std::optional<std::vector<host::Monitor>> monitors() const override;
  std::optional<host::Monitor> current_monitor(std::string_view label) const override;
  Result<void> create_window(const host::WindowSpec& spec) override;
  Result<void> close_window(std::string_view label) override;
  Result<void> build_tray(const host::TraySpec& spec, std::function<void(std::string_view)> on_menu,
                          std::function<void(const host::TrayIconEvent&)> on_icon) override;
  bool has_tray() const override;
  void quit(int code) override;

  struct Impl;

 private:
  bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }
  // Runs `op` on the UI thread: at once when already there, else posted (and
  // then reported as done, since the caller cannot wait for the UI thread).
  Result<void> window_op(std::string_view label, std::function<void(Impl&, void* window)> op);
  // Sends an event's text to every page that wants it; a state only to the
  // pages that have not got it already.
  void send(std::string_view event, std::string payload_text, bool state);

  std::unique_ptr<Impl> impl_;
  std::thread::id ui_thread_;
  WindowListener window_listener_;
  Bridge bridge_;
  mutable std::mutex labels_mutex_;
  std::map<std::string, bool, std::less<>> labels_;  // windows that exist, for any thread
};

}  // namespace vorn::shell
