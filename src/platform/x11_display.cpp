#include "platform/x11_display.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>

#include "logging/log.h"

namespace vorn::platform::x11 {

namespace {

struct ErrorTrap {
  std::mutex mutex;
  std::set<::Display*> ours;
  std::set<::Display*> failed;
  XErrorHandler previous = nullptr;
  bool installed = false;
};

ErrorTrap& trap() {
  static ErrorTrap* t = new ErrorTrap();  // never destroyed: handlers may run at exit
  return *t;
}

int on_error(::Display* display, XErrorEvent* event) {
  XErrorHandler previous;
  {
    std::lock_guard lock(trap().mutex);
    if (trap().ours.contains(display)) {
      trap().failed.insert(display);
      return 0;
    }
    previous = trap().previous;
  }
  return previous ? previous(display, event) : 0;
}

std::atomic<bool> unavailable_logged{false};

void (*lost_end)() = nullptr;

int on_io_error(::Display*) {
  static std::once_flag once;
  std::call_once(once, [] {
    if (lost_end) lost_end();
  });
  std::_Exit(1);
}

}  // namespace

void init_threads() {
  XInitThreads();
}

void on_connection_lost(void (*end)()) {
  lost_end = end;
  XSetIOErrorHandler(on_io_error);
}

std::unique_ptr<Display> Display::open() {
  ::Display* d = XOpenDisplay(nullptr);
  if (!d) {
    if (!unavailable_logged.exchange(true))
      VORN_LOG_INFO("VORN",
                    "no X display: the Mayhem overlay is unavailable (no game window, hotkey "
                    "never held)");
    return nullptr;
  }
  std::lock_guard lock(trap().mutex);
  if (!trap().installed) {
    trap().previous = XSetErrorHandler(on_error);
    trap().installed = true;
  }
  trap().ours.insert(d);
  return std::unique_ptr<Display>(new Display(d));
}

Display::~Display() {
  auto* d = static_cast<::Display*>(handle_);
  {
    std::lock_guard lock(trap().mutex);
    trap().ours.erase(d);
    trap().failed.erase(d);
  }
  XCloseDisplay(d);
}

bool Display::take_error() {
  auto* d = static_cast<::Display*>(handle_);
  XSync(d, False);
  std::lock_guard lock(trap().mutex);
  return trap().failed.erase(d) > 0;
}

}  // namespace vorn::platform::x11
