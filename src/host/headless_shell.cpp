/*
 * Keeps a desktop shell's state in memory: calls made through the shell interface change maps
 * keyed by window label or append to a list, and other methods script the answers or hand back
 * copies of what was recorded. One mutex guards that state. It is not recursive, so listeners are
 * copied out under the lock and called after its release, which lets them call back into the
 * shell. The maps are independent: removing a window erases its entry in windows_ alone, and its
 * spec, position and visibility log stay readable.
 */
#include "host/headless_shell.h"
#include "util/result.h"

namespace vorn::host {

// The window is entered without a WindowSpec, so window_spec("main") starts out empty although
// create_window would refuse the label as taken.
HeadlessShell::HeadlessShell() {
  windows_.emplace("main", true);
}

void HeadlessShell::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  // Written before the lock is taken, as it touches no shared state. Ill-formed UTF-8 becomes
  // U+FFFD in this text, while the stored payload keeps its own bytes.
  std::string text = payload_text(payload);
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(event), payload, std::move(text)});
}

void HeadlessShell::emit_text(std::string_view event, std::string payload_text) {
  // With exceptions off, bad JSON gives a discarded value instead of a throw. The parse has to
  // come before payload_text is moved into the event below.
  auto payload = nlohmann::ordered_json::parse(payload_text, nullptr, false);
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(event), std::move(payload), std::move(payload_text)});
}

void HeadlessShell::run_on_ui(std::function<void()> fn) {
  // The mutex is not held here, so fn may call any method of the shell.
  fn();
}

bool HeadlessShell::has_window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  return windows_.find(label) != windows_.end();
}

// An empty `v` checks that the window exists and changes nothing, which is how focus and
// unminimize use it. Shows and hides are logged even when the flag stays the same: show, show,
// hide leaves three entries.
Result<void> HeadlessShell::set_visible(std::string_view label, std::optional<bool> v) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::unexpected("window not found: " + std::string(label));
  if (v) {
    it->second = *v;
    visibility_log_[std::string(label)].push_back(*v ? "show" : "hide");
  }
  return {};
}

Result<void> HeadlessShell::set_window_position(std::string_view label, std::int32_t x,
                                                std::int32_t y) {
  std::lock_guard lock(mutex_);
  if (!windows_.contains(label)) return std::unexpected("window not found: " + std::string(label));
  positions_[std::string(label)] = {x, y};
  return {};
}

std::optional<std::vector<Monitor>> HeadlessShell::monitors() const {
  std::lock_guard lock(mutex_);
  return monitors_;
}

// An unknown window and a window with no monitor set give the same empty answer.
std::optional<Monitor> HeadlessShell::current_monitor(std::string_view label) const {
  std::lock_guard lock(mutex_);
  if (!windows_.contains(label)) return std::nullopt;
  auto it = current_monitors_.find(label);
  if (it == current_monitors_.end()) return std::nullopt;
  return it->second;
}

void HeadlessShell::set_monitors(std::optional<std::vector<Monitor>> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

// The window need not exist, so a monitor can be set before the window is added; an empty
// `monitor` removes the entry.
void HeadlessShell::set_current_monitor(std::string label, std::optional<Monitor> monitor) {
  std::lock_guard lock(mutex_);
  if (monitor)
    current_monitors_[std::move(label)] = *monitor;
  else
    current_monitors_.erase(label);
}

std::optional<std::pair<std::int32_t, std::int32_t>> HeadlessShell::window_position(
    std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = positions_.find(label);
  if (it == positions_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> HeadlessShell::visibility_log(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = visibility_log_.find(label);
  if (it == visibility_log_.end()) return {};
  return it->second;
}

// Drops the window without asking the close listener; an unknown label is ignored.
void HeadlessShell::remove_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
}

Result<void> HeadlessShell::show_window(std::string_view label) {
  return set_visible(label, true);
}
Result<void> HeadlessShell::hide_window(std::string_view label) {
  return set_visible(label, false);
}
Result<void> HeadlessShell::focus_window(std::string_view label) {
  return set_visible(label, std::nullopt);
}
Result<void> HeadlessShell::unminimize_window(std::string_view label) {
  return set_visible(label, std::nullopt);
}

// The check and both writes share one lock, so two callers cannot both create a label. The initial
// visibility sets the flag but adds nothing to the visibility log.
Result<void> HeadlessShell::create_window(const WindowSpec& spec) {
  std::lock_guard lock(mutex_);
  if (windows_.contains(spec.label))
    return std::unexpected("a window with the label " + spec.label + " already exists");
  windows_[spec.label] = spec.visible;
  specs_[spec.label] = spec;
  return {};
}

// Succeeds both when the window is erased and when the listener keeps it; has_window tells the two
// apart.
Result<void> HeadlessShell::close_window(std::string_view label) {
  std::function<bool(std::string_view)> on_close;
  {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(label))
      return std::unexpected("window not found: " + std::string(label));
    on_close = on_close_;
  }
  // The listener runs unlocked: it calls back into the shell (hide).
  if (on_close && on_close(label)) return {};
  std::lock_guard lock(mutex_);
  // Looked up afresh because the lock was released in between: the listener or another thread may
  // have removed the window already, which still counts as success.
  if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
  return {};
}

Result<void> HeadlessShell::build_tray(const TraySpec& spec,
                                       std::function<void(std::string_view)> on_menu,
                                       std::function<void(const TrayIconEvent&)> on_icon) {
  std::lock_guard lock(mutex_);
  // A set error fails the call before anything is stored, so a tray built earlier keeps its spec
  // and callbacks.
  if (tray_error_) return std::unexpected(*tray_error_);
  tray_ = spec;
  on_menu_ = std::move(on_menu);
  on_icon_ = std::move(on_icon);
  return {};
}

bool HeadlessShell::has_tray() const {
  std::lock_guard lock(mutex_);
  return tray_.has_value();
}

void HeadlessShell::set_close_listener(std::function<bool(std::string_view)> on_close) {
  std::lock_guard lock(mutex_);
  on_close_ = std::move(on_close);
}

std::optional<WindowSpec> HeadlessShell::window_spec(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = specs_.find(label);
  if (it == specs_.end()) return std::nullopt;
  return it->second;
}

std::optional<TraySpec> HeadlessShell::tray() const {
  std::lock_guard lock(mutex_);
  return tray_;
}

void HeadlessShell::set_tray_fails(std::string error) {
  std::lock_guard lock(mutex_);
  tray_error_ = std::move(error);
}

// The id is passed on without a check against the tray's items; with no menu callback stored,
// nothing happens.
void HeadlessShell::choose_tray_item(std::string_view id) {
  std::function<void(std::string_view)> fn;
  {
    std::lock_guard lock(mutex_);
    fn = on_menu_;
  }
  if (fn) fn(id);
}

void HeadlessShell::tray_icon_event(const TrayIconEvent& event) {
  std::function<void(const TrayIconEvent&)> fn;
  {
    std::lock_guard lock(mutex_);
    fn = on_icon_;
  }
  if (fn) fn(event);
}

// Records the code and ends nothing; a later call replaces it.
void HeadlessShell::quit(int code) {
  std::lock_guard lock(mutex_);
  quit_code_ = code;
}

// Unlike create_window, this overwrites the flag of an existing label and stores no spec.
void HeadlessShell::add_window(std::string label, bool visible) {
  std::lock_guard lock(mutex_);
  windows_[std::move(label)] = visible;
}

std::optional<bool> HeadlessShell::window_visible(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

std::vector<HeadlessShell::Event> HeadlessShell::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<HeadlessShell::Event> HeadlessShell::events_named(std::string_view name) const {
  std::lock_guard lock(mutex_);
  std::vector<Event> out;
  for (const auto& e : events_)
    if (e.name == name) out.push_back(e);
  return out;
}

std::optional<int> HeadlessShell::quit_code() const {
  std::lock_guard lock(mutex_);
  return quit_code_;
}

}  // namespace vorn::host
