#pragma once
// Whether the overlay's hotkey, the grave-accent key (the key left of 1 on a
// US layout), is down at this moment, system-wide, whichever window has the
// focus. Behind an interface so tests press it themselves.
#include <atomic>
#include <memory>

namespace vorn::platform {

class KeyState {
 public:
  virtual ~KeyState() = default;
  // Never throws; false without a display. Callable from one thread at a time.
  virtual bool grave_held() = 0;
};

// X11: XQueryKeymap for the keycode that carries the grave keysym, or on a
// layout without one the key named TLDE (XKB); the keycode is looked up again
// when the keyboard mapping changes. Opens its own connection at the first call.
std::unique_ptr<KeyState> x11_key_state();

class FakeKeyState final : public KeyState {
 public:
  void set(bool held) { held_ = held; }
  bool grave_held() override {
    ++reads_;
    return held_;
  }
  int reads() const { return reads_; }

 private:
  std::atomic<bool> held_{false};
  std::atomic<int> reads_{0};
};

}  // namespace vorn::platform
