#pragma once
// The tray icon as a status-notifier item (libayatana-appindicator) with a
// menu of plain items. UI thread only.
//
// The library asks GIO for the session bus and starts watching for the tray
// host's name at the same moment; both answers come from GIO's worker threads.
// Now and then on a loaded machine the host's name comes first: the library
// then asks for a proxy on a bus it does not have yet, GLib reports
// "g_dbus_proxy_new: assertion 'G_IS_DBUS_CONNECTION (connection)' failed",
// and that item never registers with the host. That one report, while the
// current item has not reached a host, is taken here instead of being printed:
// a new item is made under a new id (at most kMaxRemakes times), and the log
// says so. The failed item cannot be freed (the library keeps a reference of
// its own for the proxy it never got); it stays passive, with its own menu and
// object path. Every other GIO message goes to GLib's default handler.
#include <glib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/shell.h"
#include "util/result.h"

typedef struct _AppIndicator AppIndicator;

namespace vorn::shell {

class TrayIndicator {
 public:
  static constexpr int kMaxRemakes = 3;

  // The icon is `icon_dir`/<spec.id>.png. `on_item` hears the id of a chosen
  // item.
  static Result<std::unique_ptr<TrayIndicator>> create(
      host::TraySpec spec, std::filesystem::path icon_dir,
      std::function<void(std::string_view)> on_item);
  ~TrayIndicator();
  TrayIndicator(const TrayIndicator&) = delete;
  TrayIndicator& operator=(const TrayIndicator&) = delete;

  // Whether the icon is registered with a tray host. Any thread.
  bool connected() const { return connected_; }

 private:
  TrayIndicator(host::TraySpec spec, std::filesystem::path icon_dir,
                std::function<void(std::string_view)> on_item);
  Result<void> make();
  static void on_connection_changed(AppIndicator*, gboolean connected, gpointer self);
  static void on_gio_message(const char* domain, GLogLevelFlags level, const char* message,
                             gpointer self);

  host::TraySpec spec_;
  std::filesystem::path icon_dir_;
  std::function<void(std::string_view)> on_item_;
  AppIndicator* indicator_ = nullptr;
  std::vector<AppIndicator*> failed_;  // items that missed their bus, kept passive
  std::atomic<bool> connected_{false};
  int remakes_ = 0;
  guint remake_source_ = 0;
  guint log_handler_ = 0;
};

}  // namespace vorn::shell
