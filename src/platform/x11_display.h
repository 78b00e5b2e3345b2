#pragma once
// An X connection of its own for one user of the overlay's platform calls (a
// loop, or the placement on the UI thread). GDK's connection belongs to the UI
// thread and is never shared with these.
//
// Errors on these connections (a window destroyed between listing and reading
// it) are caught and counted instead of ending the program through Xlib's or
// GDK's default handler; errors of other connections go to the handler that was
// installed before ours.
//
// Without a display (none set, or a Wayland session without XWayland) open()
// gives nothing and the first such failure of the process logs once that the
// overlay is unavailable.
#include <memory>

namespace vorn::platform::x11 {

class Display {
 public:
  // Opens $DISPLAY; nullptr when there is none.
  static std::unique_ptr<Display> open();
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // The Xlib handle (::Display*), for the implementations in src/platform.
  void* handle() const { return handle_; }
  // Syncs with the server and tells whether an X error arrived on this
  // connection since the last call.
  bool take_error();

 private:
  explicit Display(void* handle) : handle_(handle) {}
  void* handle_;
};

// Makes Xlib safe for several threads; call before any other Xlib or GDK call.
void init_threads();

// What runs when a connection to the X server breaks (the server ended, as at
// a logout that ends the display first, or the connection failed): `end`,
// once for the process, on the thread whose call found the break, with that
// connection's lock held; a break found meanwhile on another thread waits for
// it. `end` must not return (it ends the process); if it does, the process
// ends with 1. Replaces GDK's handler, which ends the process at once: call
// after gtk_init.
void on_connection_lost(void (*end)());

}  // namespace vorn::platform::x11
