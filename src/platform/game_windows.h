#pragma once
// The top-level windows of the desktop, in the window manager's order, with
// what the overlay's game-window test reads of each. Behind an interface so
// tests feed tables of their own.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vorn::platform {

// Physical pixels on the root window; right and bottom are exclusive.
struct WindowRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const WindowRect&) const = default;
};

struct TopLevelWindow {
  std::uint64_t id = 0;
  bool visible = false;
  std::string title;               // UTF-8 (invalid sequences replaced)
  std::string class_name;          // UTF-8 (invalid sequences replaced)
  std::optional<WindowRect> rect;  // none when the geometry could not be read
};

class TopLevelWindows {
 public:
  virtual ~TopLevelWindows() = default;
  // A fresh listing on every call; empty without a display. Never throws.
  // Callable from one thread at a time.
  virtual std::vector<TopLevelWindow> list() = 0;
};

// X11: _NET_CLIENT_LIST of the window manager in its order, or the root's
// children (XQueryTree, bottom to top) when no manager publishes one; visible =
// mapped and viewable; title from _NET_WM_NAME, else WM_NAME; class from the
// WM_CLASS class part; rectangle = geometry translated to the root. Opens its
// own connection at the first call; without a display it lists nothing.
std::unique_ptr<TopLevelWindows> x11_top_level_windows();

class FakeTopLevelWindows final : public TopLevelWindows {
 public:
  void set(std::vector<TopLevelWindow> windows) {
    std::lock_guard lock(mutex_);
    windows_ = std::move(windows);
  }
  std::vector<TopLevelWindow> list() override {
    std::lock_guard lock(mutex_);
    ++calls_;
    return windows_;
  }
  int calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<TopLevelWindow> windows_;
  int calls_ = 0;
};

}  // namespace vorn::platform
