#include "platform/key_state.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBstr.h>
#include <X11/keysym.h>

#include <cstring>

#include "platform/x11_display.h"

namespace vorn::platform {

namespace {

// The key left of 1 by its XKB name, for layouts that put no grave on any key.
KeyCode tilde_key(::Display* d) {
  XkbDescPtr desc = XkbGetMap(d, 0, XkbUseCoreKbd);
  if (!desc) return 0;
  KeyCode found = 0;
  if (XkbGetNames(d, XkbKeyNamesMask, desc) == Success && desc->names && desc->names->keys) {
    for (int k = desc->min_key_code; k <= desc->max_key_code; ++k)
      if (std::strncmp(desc->names->keys[k].name, "TLDE", XkbKeyNameLength) == 0) {
        found = static_cast<KeyCode>(k);
        break;
      }
  }
  XkbFreeKeyboard(desc, 0, True);
  return found;
}

class X11KeyState final : public KeyState {
 public:
  bool grave_held() override {
    if (!opened_) {
      opened_ = true;
      display_ = x11::Display::open();
      if (display_) lookup();
    }
    if (!display_) return false;
    auto* d = static_cast<::Display*>(display_->handle());
    // Mapping changes reach every client unasked; nothing else is selected on
    // this connection, so the queue holds only those.
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        lookup();
      }
    }
    if (keycode_ == 0) return false;
    char keys[32];
    XQueryKeymap(d, keys);
    return (keys[keycode_ / 8] >> (keycode_ % 8)) & 1;
  }

 private:
  void lookup() {
    auto* d = static_cast<::Display*>(display_->handle());
    keycode_ = XKeysymToKeycode(d, XK_grave);
    if (keycode_ == 0) keycode_ = tilde_key(d);
  }

  bool opened_ = false;
  std::unique_ptr<x11::Display> display_;
  KeyCode keycode_ = 0;
};

}  // namespace

std::unique_ptr<KeyState> x11_key_state() {
  return std::make_unique<X11KeyState>();
}

}  // namespace vorn::platform
