#include "platform/game_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <limits>

#include "platform/x11_display.h"
#include "util/utf8.h"

namespace vorn::platform {

namespace {

// Titles longer than this are cut when read; the game-window test reads far less.
constexpr long kMaxPropertyLongs = 1024;

std::int32_t clamp32(long long v) {
  return static_cast<std::int32_t>(std::clamp<long long>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::string> text_property(::Display* d, ::Window w, Atom property, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, kMaxPropertyLongs, False, type, &actual, &format,
                         &count, &after, &data) != Success ||
      !data)
    return std::nullopt;
  std::optional<std::string> out;
  if (actual != None && format == 8) out = std::string(reinterpret_cast<char*>(data), count);
  XFree(data);
  return out;
}

class X11TopLevelWindows final : public TopLevelWindows {
 public:
  std::vector<TopLevelWindow> list() override {
    if (!opened_) {
      opened_ = true;
      display_ = x11::Display::open();
    }
    if (!display_) return {};
    auto* d = static_cast<::Display*>(display_->handle());
    std::vector<TopLevelWindow> out;
    for (::Window w : order(d)) {
      auto window = read(d, w);
      // A window that went away while it was read answers with errors: leave it out.
      if (display_->take_error()) continue;
      out.push_back(std::move(window));
    }
    return out;
  }

 private:
  std::vector<::Window> order(::Display* d) {
    ::Window root = DefaultRootWindow(d);
    std::vector<::Window> out;
    Atom client_list = XInternAtom(d, "_NET_CLIENT_LIST", False);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, root, client_list, 0, 65536, False, XA_WINDOW, &actual, &format,
                           &count, &after, &data) == Success &&
        data) {
      if (actual == XA_WINDOW && format == 32) {
        auto* ids = reinterpret_cast<unsigned long*>(data);  // format 32 arrives as longs
        out.assign(ids, ids + count);
      }
      XFree(data);
      if (!out.empty()) return out;
    }
    ::Window root_back = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, root, &root_back, &parent, &children, &n) && children) {
      out.assign(children, children + n);
      XFree(children);
    }
    (void)display_->take_error();
    return out;
  }

  TopLevelWindow read(::Display* d, ::Window w) {
    TopLevelWindow out;
    out.id = w;
    XWindowAttributes attrs{};
    if (XGetWindowAttributes(d, w, &attrs)) {
      out.visible = attrs.map_state == IsViewable;
      int x = 0, y = 0;
      ::Window child = 0;
      if (XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child))
        out.rect =
            WindowRect{clamp32(x), clamp32(y), clamp32(static_cast<long long>(x) + attrs.width),
                       clamp32(static_cast<long long>(y) + attrs.height)};
    }
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    auto title = text_property(d, w, XInternAtom(d, "_NET_WM_NAME", False), utf8);
    if (!title) title = text_property(d, w, XA_WM_NAME, AnyPropertyType);
    if (title) out.title = util::utf8::to_lossy(*title);
    XClassHint hint{};
    if (XGetClassHint(d, w, &hint)) {
      if (hint.res_class) out.class_name = util::utf8::to_lossy(hint.res_class);
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    return out;
  }

  bool opened_ = false;
  std::unique_ptr<x11::Display> display_;
};

}  // namespace

std::unique_ptr<TopLevelWindows> x11_top_level_windows() {
  return std::make_unique<X11TopLevelWindows>();
}

}  // namespace vorn::platform
