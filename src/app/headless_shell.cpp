#include "app/headless_shell.h"

namespace vorn::app {

HeadlessShell::HeadlessShell() { windows_.emplace("main", true); }

void HeadlessShell::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(event), payload});
}

void HeadlessShell::run_on_ui(std::function<void()> fn) { fn(); }

bool HeadlessShell::has_window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  return windows_.find(label) != windows_.end();
}

std::expected<void, std::string> HeadlessShell::set_visible(std::string_view label,
                                                            std::optional<bool> v) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::unexpected("window not found: " + std::string(label));
  if (v) it->second = *v;
  return {};
}

std::expected<void, std::string> HeadlessShell::show_window(std::string_view label) {
  return set_visible(label, true);
}
std::expected<void, std::string> HeadlessShell::hide_window(std::string_view label) {
  return set_visible(label, false);
}
std::expected<void, std::string> HeadlessShell::focus_window(std::string_view label) {
  return set_visible(label, std::nullopt);
}
std::expected<void, std::string> HeadlessShell::unminimize_window(std::string_view label) {
  return set_visible(label, std::nullopt);
}

void HeadlessShell::quit(int code) {
  std::lock_guard lock(mutex_);
  quit_code_ = code;
}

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

}  // namespace vorn::app
