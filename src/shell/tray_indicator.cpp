#include "shell/tray_indicator.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <cstring>

#include "logging/log.h"

namespace vorn::shell {
namespace {

// Time for the failed item's own request for the bus to come back before the
// next item asks: on a loaded machine GIO's worker threads run late.
constexpr guint kRemakeDelayMs = 500;

bool is_missed_bus(const char* message) {
  return message && std::strstr(message, "g_dbus_proxy_new") &&
         std::strstr(message, "G_IS_DBUS_CONNECTION");
}

}  // namespace

TrayIndicator::TrayIndicator(host::TraySpec spec, std::filesystem::path icon_dir,
                             std::function<void(std::string_view)> on_item)
    : spec_(std::move(spec)), icon_dir_(std::move(icon_dir)), on_item_(std::move(on_item)) {}

Result<std::unique_ptr<TrayIndicator>> TrayIndicator::create(
    host::TraySpec spec, std::filesystem::path icon_dir,
    std::function<void(std::string_view)> on_item) {
  std::unique_ptr<TrayIndicator> tray(
      new TrayIndicator(std::move(spec), std::move(icon_dir), std::move(on_item)));
  // Before the first item: the library's report can come in the first turn
  // of the event loop after it.
  tray->log_handler_ = g_log_set_handler(
      "GLib-GIO", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL),
      &TrayIndicator::on_gio_message, tray.get());
  VORN_TRY_VOID(tray->make());
  return tray;
}

TrayIndicator::~TrayIndicator() {
  if (log_handler_) g_log_remove_handler("GLib-GIO", log_handler_);
  if (remake_source_) g_source_remove(remake_source_);
  if (indicator_) {
    g_signal_handlers_disconnect_by_data(indicator_, this);
    g_object_unref(indicator_);
  }
  for (AppIndicator* failed : failed_) g_object_unref(failed);
}

Result<void> TrayIndicator::make() {
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* show_item = nullptr;
  for (const auto& item : spec_.items) {
    GtkWidget* mi = gtk_menu_item_new_with_label(item.label.c_str());
    if (!mi) {
      gtk_widget_destroy(menu);
      return std::unexpected("cannot create the menu item " + item.id);
    }
    g_object_set_data_full(G_OBJECT(mi), "vorn-id", g_strdup(item.id.c_str()), g_free);
    g_signal_connect(mi, "activate", G_CALLBACK(+[](GtkMenuItem* chosen, gpointer self) {
                       const char* id =
                           static_cast<const char*>(g_object_get_data(G_OBJECT(chosen), "vorn-id"));
                       auto* tray = static_cast<TrayIndicator*>(self);
                       if (id && tray->on_item_) tray->on_item_(id);
                     }),
                     this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
    if (item.id == "show") show_item = mi;
  }
  gtk_widget_show_all(menu);

  // A new item takes an object path of its own: the failed one keeps its path.
  const std::string id = remakes_ == 0 ? spec_.id : spec_.id + "-" + std::to_string(remakes_);
  AppIndicator* indicator = app_indicator_new_with_path(
      id.c_str(), spec_.id.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_dir_.c_str());
  if (!indicator) {
    gtk_widget_destroy(menu);
    return std::unexpected(std::string("cannot create the tray icon"));
  }
  g_signal_connect(indicator, "connection-changed", G_CALLBACK(on_connection_changed), this);
  app_indicator_set_title(indicator, spec_.tooltip.c_str());
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  // The indicator protocol gives no plain left click to the program: the host
  // opens the menu. The secondary activation (middle click) is the nearest
  // thing and shows the main window, as a left click should.
  if (show_item) app_indicator_set_secondary_activate_target(indicator, show_item);
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  indicator_ = indicator;
  return {};
}

void TrayIndicator::on_connection_changed(AppIndicator*, gboolean connected, gpointer self) {
  static_cast<TrayIndicator*>(self)->connected_ = connected != FALSE;
}

void TrayIndicator::on_gio_message(const char* domain, GLogLevelFlags level, const char* message,
                                   gpointer self) {
  auto* tray = static_cast<TrayIndicator*>(self);
  // Only on the UI thread, where the library's watcher runs, and only while
  // the current item waits for its host; once its remake is planned, a second
  // report of the same item changes nothing.
  const bool ours = g_main_context_is_owner(g_main_context_default()) && tray->indicator_ &&
                    !tray->connected_ && is_missed_bus(message);
  if (!ours) {
    g_log_default_handler(domain, level, message, nullptr);
    return;
  }
  if (tray->remake_source_) return;
  if (tray->remakes_ >= kMaxRemakes) {
    VORN_LOG_WARN("VORN",
                  "tray icon: the indicator library learnt of the tray host before it had its "
                  "session bus, {} times; the icon stays unregistered",
                  kMaxRemakes + 1);
    return;
  }
  VORN_LOG_WARN("VORN",
                "tray icon: the indicator library learnt of the tray host before it had its "
                "session bus; the icon is made again");
  tray->remake_source_ = g_timeout_add(
      kRemakeDelayMs,
      [](gpointer p) -> gboolean {
        auto* t = static_cast<TrayIndicator*>(p);
        t->remake_source_ = 0;
        g_signal_handlers_disconnect_by_data(t->indicator_, t);
        app_indicator_set_status(t->indicator_, APP_INDICATOR_STATUS_PASSIVE);
        t->failed_.push_back(std::exchange(t->indicator_, nullptr));
        ++t->remakes_;
        if (auto made = t->make(); !made)
          VORN_LOG_WARN("VORN", "tray icon not made again: {}", made.error());
        return G_SOURCE_REMOVE;
      },
      tray);
}

}  // namespace vorn::shell
