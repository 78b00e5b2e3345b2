#include "shell/gtk_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/app_info.h"
#include "app/asset_scope.h"
#include "app/web_config.h"
#include "app/website_data.h"
#include "app/website_storage.h"
#include "host/page_states.h"
#include "logging/log.h"
#include "platform/folders.h"
#include "platform/monitors.h"
#include "shell/bundle.h"
#include "shell/input_method.h"
#include "shell/schemes.h"
#include "shell/script_dialog.h"
#include "shell/tray_indicator.h"
#include "util/private_dirs.h"
#include "util/result.h"

namespace vorn::shell {

struct GtkShell::Impl {
  struct Window {
    Impl* impl = nullptr;
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    // The page not yet asked for: a hidden window's page waits for the main one.
    std::string pending_uri;
    bool loaded = false;
    // While a page that waited for its turn loads, its events wait for it, the last
    // of each name, and follow its load: sent earlier, the page would drop them.
    bool holds = false;
    std::vector<std::pair<std::string, std::string>> held;
    std::vector<std::string> events;  // empty: every event
    // The states its page was handed since it last loaded.
    host::PageStates states;

    bool wants(std::string_view name) const {
      return events.empty() || std::find(events.begin(), events.end(), name) != events.end();
    }
  };

  GtkShell* shell = nullptr;
  ShellOptions options;
  SchemeConfig schemes;
  WebKitWebContext* context = nullptr;
  // Where WebKit keeps the page's website data while the program runs.
  app::WebsiteStorage website_storage;
  WebKitSettings* settings = nullptr;
  GdkPixbuf* icon = nullptr;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows;
  std::unique_ptr<TrayIndicator> tray;
  GDBusConnection* session_bus = nullptr;
  std::function<void(std::string_view)> on_menu;
  std::function<void(const host::TrayIconEvent&)> on_icon;
  GMainLoop* loop = nullptr;
  int exit_code = 0;

  guint secondary_source = 0;

  Window* find(std::string_view label) {
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
  }

  // --- window callbacks -------------------------------------------------

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    auto& listener = w->impl->shell->window_listener_;
    bool cancel = listener && listener(w->label, app::WindowEvent::CloseRequested);
    return cancel ? TRUE : FALSE;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    Impl* impl = w->impl;
    std::string label = w->label;
    {
      std::lock_guard lock(impl->shell->labels_mutex_);
      impl->shell->labels_.erase(label);
    }
    // The Window record stays until the shell ends: pending callbacks may hold it.
    w->window = nullptr;
    w->view = nullptr;
    auto& listener = impl->shell->window_listener_;
    if (listener) listener(label, app::WindowEvent::Destroyed);
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (!uri || !app::is_own_page_uri(uri)) {
        VORN_LOG_WARN("VORN", "navigation refused: {}", uri ? uri : "");
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
    return FALSE;
  }

  static void start_load(Window& w) {
    if (w.pending_uri.empty() || !w.view) return;
    std::string uri = std::move(w.pending_uri);
    w.pending_uri.clear();
    webkit_web_view_load_uri(w.view, uri.c_str());
  }

  static void deliver(Window& w, const std::string& name, const std::string& text) {
    // Both values travel as arguments of the call, never as script text.
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(name.c_str()));
    g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(text.c_str()));
    webkit_web_view_call_async_javascript_function(
        w.view,
        "const ipc = window.__VORN_IPC__;"
        "if (ipc && typeof ipc.dispatch === 'function') ipc.dispatch(event, payload);",
        -1, g_variant_builder_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  static void hold(Window& w, std::string name, std::string text) {
    std::erase_if(w.held, [&](const auto& e) { return e.first == name; });
    w.held.emplace_back(std::move(name), std::move(text));
  }

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* w = static_cast<Window*>(data);
    // A page that loaded anew (a reload, a web process that came back) holds
    // none of what its window's page was handed before; what was handed while it
    // loaded may have come before its bridge.
    w->states.forget();
    const bool first_load = !std::exchange(w->loaded, true);
    if (w->holds) {
      w->holds = false;
      auto held = std::move(w->held);
      w->held.clear();
      const char* uri = webkit_web_view_get_uri(view);
      if (uri && app::is_own_page_uri(uri))
        for (const auto& [name, text] : held) deliver(*w, name, text);
    }
    Impl* impl = w->impl;
    if (w->label != app::kMainLabel || !first_load) return;
    // The hidden windows' pages share the main page's web process: loaded beside it
    // they would hold its first frame back. They follow a second after it.
    impl->secondary_source = g_timeout_add(
        kSecondaryLoadDelayMs,
        [](gpointer p) -> gboolean {
          auto* self = static_cast<Impl*>(p);
          self->secondary_source = 0;
          for (auto& [label, other] : self->windows) start_load(*other);
          return G_SOURCE_REMOVE;
        },
        impl);
  }

  static constexpr guint kSecondaryLoadDelayMs = 1000;

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // no new windows
  }

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer data) {
    auto* w = static_cast<Window*>(data);
    JSCContext* js = jsc_value_get_context(value);
    auto answer = [reply = webkit_script_message_reply_ref(reply),
                   js = JSC_CONTEXT(g_object_ref(js))](const std::string& text) {
      JSCValue* result = jsc_value_new_string(js, text.c_str());
      webkit_script_message_reply_return_value(reply, result);
      g_object_unref(result);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    };
    const char* uri = w->view ? webkit_web_view_get_uri(w->view) : nullptr;
    if (!uri || !app::is_own_page_uri(uri)) {
      answer(
          R"({"id":null,"ok":false,"error":"calls are accepted only from the application's pages"})");
      return TRUE;
    }
    if (!jsc_value_is_string(value)) {
      answer(R"({"id":null,"ok":false,"error":"invalid call message: not a JSON text"})");
      return TRUE;
    }
    char* raw = jsc_value_to_string(value);
    std::string text = raw ? raw : "";
    g_free(raw);
    auto& bridge = w->impl->shell->bridge_;
    if (!bridge) {
      answer(R"({"id":null,"ok":false,"error":"the bridge is not ready"})");
      return TRUE;
    }
    // Each reply settles its promise once; a task command answers from a
    // worker, so the answer goes back through the UI thread.
    auto shared = std::make_shared<decltype(answer)>(std::move(answer));
    GtkShell* shell = w->impl->shell;
    bridge(w->label, std::move(text), [shell, shared](std::string out) {
      shell->run_on_ui([shared, out = std::move(out)] { (*shared)(out); });
    });
    return TRUE;
  }

  static void apply_click_through(GtkWidget* widget, gpointer) {
    cairo_region_t* empty = cairo_region_create();
    gtk_widget_input_shape_combine_region(widget, empty);
    cairo_region_destroy(empty);
  }

  // --- automation ------------------------------------------------------

  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    Window* w = impl->find(app::kMainLabel);
    return w ? w->view : nullptr;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "vorn");
    webkit_application_info_set_version(info, 0, 1, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
  }
};

using Impl = GtkShell::Impl;
using Window = Impl::Window;

namespace {

// WebKit's default folders for a context of its own making, which earlier
// versions used: named after the program's former name.
void move_default_folder(const std::filesystem::path& base, const std::filesystem::path& to,
                         app::WebsiteFolder kind) {
  const std::filesystem::path from = base / app::kFormerFolderName;
  auto moved = app::move_former_website_data(base, to, kind);
  if (!moved) {
    VORN_LOG_WARN("VORN", "website data not moved: {}", moved.error());
    return;
  }
  switch (*moved) {
    case app::WebsiteMove::Nothing:
      break;
    case app::WebsiteMove::Moved:
      VORN_LOG_INFO("VORN", "website data moved from {} to {}", from.string(), to.string());
      break;
    case app::WebsiteMove::Linked: {
      std::error_code ec;
      VORN_LOG_INFO("VORN", "website data moved from {} to {}: a link to {}, as the old one was",
                    from.string(), to.string(), std::filesystem::read_symlink(to, ec).string());
      break;
    }
    case app::WebsiteMove::Dropped:
      VORN_LOG_INFO("VORN", "website cache {} removed, not copied to {} on another file system",
                    from.string(), to.string());
      break;
    case app::WebsiteMove::Foreign:
      VORN_LOG_INFO("VORN", "{} is not a website data folder as WebKit makes it: left as it is",
                    from.string());
      break;
  }
}

// Where WebKit keeps the website data: the data folder's own where its files can
// be mapped shared, else a local working folder filled from it (and stored back
// at the quit: GtkShell::run); the data folder itself where no local folder
// maps either or the copy fails.
app::WebsiteStorage choose_website_storage(const std::filesystem::path& data,
                                           const std::filesystem::path& cache_dir) {
  auto chosen = app::choose_website_storage(data, cache_dir, app::kLocalTempRoot);
  if (!chosen) {
    VORN_LOG_WARN("VORN", "website data: {}; the page's choices may not outlive a quit",
                  chosen.error());
    return {data, data, {}};
  }
  if (!chosen->local_copy()) return *chosen;
  if (auto copied = app::copy_website_data_in(*chosen); !copied) {
    VORN_LOG_WARN("VORN", "website data: {}, and the copy to {} failed: {}", chosen->why,
                  chosen->working.string(), copied.error());
    return {data, data, {}};
  }
  VORN_LOG_INFO("VORN", "website data: {}; WebKit works in {}, copied back at the quit",
                chosen->why, chosen->working.string());
  return *chosen;
}

// Before the context exists, since its processes open the folders (and make
// them with parents of WebKit's own modes): what an earlier version left in
// WebKit's default folders goes to the program's own, and the program's folders
// are made for the user alone. What these say waits in the logger until the
// log opens.
app::WebsiteStorage prepare_website_folders(const ShellOptions& options) {
  if (options.data_dir.empty() || options.cache_dir.empty()) return {};
  const auto data = app::website_data_dir(options.data_dir);
  const auto cache = app::website_cache_dir(options.cache_dir);
  move_default_folder(g_get_user_data_dir(), data, app::WebsiteFolder::Data);
  move_default_folder(g_get_user_cache_dir(), cache, app::WebsiteFolder::Cache);
  for (const auto& dir : {data, cache})
    if (auto made = util::create_private_dirs(dir); !made)
      VORN_LOG_WARN("VORN", "website data: {}", made.error());
  return choose_website_storage(data, options.cache_dir);
}

// The page's local storage (the chosen language) and WebKit's caches in the
// program's own folders; without those, in WebKit's default folders.
WebKitWebContext* new_web_context(const ShellOptions& options, const app::WebsiteStorage& storage) {
  if (options.data_dir.empty() || options.cache_dir.empty()) return webkit_web_context_new();
  const auto cache = app::website_cache_dir(options.cache_dir);
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", storage.working.c_str(),
                                      "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

}  // namespace

GtkShell::GtkShell(ShellOptions options) : impl_(std::make_unique<Impl>()) {
  ui_thread_ = std::this_thread::get_id();
  // Owning the default context from now on makes every g_main_context_invoke
  // from another thread a post, never an inline call on that thread.
  g_main_context_acquire(g_main_context_default());
  impl_->shell = this;
  impl_->options = std::move(options);
  impl_->schemes = {impl_->options.page_policy, app::asset_scope_root(impl_->options.cache_dir)};

  impl_->website_storage = prepare_website_folders(impl_->options);
  // From here on the program goes by its own name, not its binary's: the
  // accessibility tree names the application after the program name (GTK's),
  // and a screen reader says it. WM_CLASS's class ("Vorn", the desktop entry's
  // StartupWMClass) was fixed by gtk_init.
  g_set_prgname(app::kEnglishProductTitle);
  g_set_application_name(app::kEnglishProductTitle);
  // With the GL compositor off this process draws the web process's frames
  // with cairo and needs no GL of its own, yet creating the context opens an
  // EGL display, which under Mesa maps its driver and LLVM (with GTK's GLX,
  // which main turns off, about 55 MB resident and 12 MB dirty). No EGL vendor
  // while the context opens keeps them out; the variable is gone again before
  // the first view starts the web process, which does need EGL. No task runs
  // yet, so nothing reads the environment meanwhile. A vendor list the user
  // set stays as it is.
  constexpr const char* kEglVendors = "__EGL_VENDOR_LIBRARY_FILENAMES";
  const bool hide_egl = std::getenv(kEglVendors) == nullptr;
  if (hide_egl) setenv(kEglVendors, "/dev/null", 1);
  impl_->context = new_web_context(impl_->options, impl_->website_storage);
  if (hide_egl) unsetenv(kEglVendors);
  // The page's scripts are event handlers and renders, never long computations,
  // which alone pay for JavaScriptCore's optimizing tiers (DFG, and FTL above
  // it). Without them the web process, which inherits these variables, holds
  // about 4.5 MB less and starts no compiler threads. The baseline JIT stays for
  // code that runs ten times as often as by default before it is compiled: the
  // start-up code, run a few times, stays interpreted (3 MB less), a long list's
  // render still gets compiled. The page's heap is small, so one marker
  // collects it: with one per core every collection (a few a minute while the
  // page is idle) started seven helper threads, which exited ten seconds later,
  // and that was a third of the idle web process's CPU. A value the user set
  // wins.
  setenv("JSC_useDFGJIT", "false", 0);
  setenv("JSC_thresholdForJITAfterWarmUp", "5000", 0);
  setenv("JSC_thresholdForJITSoon", "5000", 0);
  setenv("JSC_numberOfGCMarkers", "1", 0);
  register_schemes(impl_->context, &impl_->schemes);
  if (impl_->options.automation) {
    webkit_web_context_set_automation_allowed(impl_->context, TRUE);
    g_signal_connect(impl_->context, "automation-started", G_CALLBACK(Impl::on_automation_started),
                     impl_.get());
  }
  impl_->settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(impl_->settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(impl_->settings, FALSE);
  // The interface is flat 2D; without the GL compositor a window costs about
  // 120 MB less (measured under software GL) and paints its first frame sooner.
  webkit_settings_set_hardware_acceleration_policy(impl_->settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  impl_->icon = gdk_pixbuf_new_from_data(bundle::kWindowIconRgba, GDK_COLORSPACE_RGB, TRUE, 8,
                                         bundle::kIconSize, bundle::kIconSize,
                                         bundle::kIconSize * 4, nullptr, nullptr);
  gtk_window_set_default_icon(impl_->icon);
  impl_->loop = g_main_loop_new(nullptr, FALSE);
}

GtkShell::~GtkShell() {
  if (impl_->secondary_source) g_source_remove(impl_->secondary_source);
  for (auto& [label, w] : impl_->windows)
    if (w->window) {
      g_signal_handlers_disconnect_by_data(w->window, w.get());
      gtk_widget_destroy(w->window);
    }
  impl_->tray.reset();
  if (impl_->session_bus) g_object_unref(impl_->session_bus);
  if (impl_->icon) g_object_unref(impl_->icon);
  if (impl_->settings) g_object_unref(impl_->settings);
  if (impl_->context) g_object_unref(impl_->context);
  if (impl_->loop) g_main_loop_unref(impl_->loop);
  g_main_context_release(g_main_context_default());
}

int GtkShell::run() {
  g_main_loop_run(impl_->loop);
  // The page's website data back where it lasts, while WebKit may still hold its
  // files open: a database is copied as SQLite sees it committed.
  if (const auto& storage = impl_->website_storage; storage.local_copy()) {
    if (auto stored = app::store_website_data_back(storage); !stored)
      VORN_LOG_WARN("VORN", "website data not copied back to {}: {}", storage.kept.string(),
                    stored.error());
    else
      VORN_LOG_INFO("VORN", "website data copied back to {}", storage.kept.string());
  }
  return impl_->exit_code;
}

void GtkShell::quit(int code) {
  run_on_ui([this, code] {
    impl_->exit_code = code;
    g_main_loop_quit(impl_->loop);
  });
}

void GtkShell::run_on_ui(std::function<void()> fn) {
  if (on_ui_thread()) {
    fn();
    return;
  }
  auto* heap = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        try {
          (*static_cast<std::function<void()>*>(p))();
        } catch (const std::exception& e) {
          VORN_LOG_ERROR("VORN", "ui task failed: {}", e.what());
        } catch (...) {
        }
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void GtkShell::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  emit_text(event, host::payload_text(payload));
}

void GtkShell::emit_text(std::string_view event, std::string payload_text) {
  send(event, std::move(payload_text), false);
}

void GtkShell::emit_state(std::string_view event, const nlohmann::ordered_json& payload) {
  send(event, host::payload_text(payload), true);
}

void GtkShell::send(std::string_view event, std::string payload_text, bool state) {
  std::string name(event);
  run_on_ui([this, name = std::move(name), text = std::move(payload_text), state] {
    for (auto& [label, w] : impl_->windows) {
      // A page that ignores the event is not woken for it.
      if (!w->view || !w->wants(name)) continue;
      if (w->holds) {
        // A page still waiting for its turn is wanted now.
        Impl::hold(*w, name, text);
        Impl::start_load(*w);
        continue;
      }
      const char* uri = webkit_web_view_get_uri(w->view);
      if (!uri || !app::is_own_page_uri(uri)) continue;
      if (state && !w->states.hand(name, text)) continue;
      Impl::deliver(*w, name, text);
    }
  });
}

bool GtkShell::has_window(std::string_view label) const {
  std::lock_guard lock(labels_mutex_);
  return labels_.contains(label);
}

Result<void> GtkShell::window_op(std::string_view label, std::function<void(Impl&, void*)> op) {
  if (!has_window(label)) return std::unexpected("window not found: " + std::string(label));
  std::string name(label);
  run_on_ui([this, name, op = std::move(op)] {
    if (Window* w = impl_->find(name); w && w->window) op(*impl_, w->window);
  });
  return {};
}

Result<void> GtkShell::show_window(std::string_view label) {
  std::string name(label);
  return window_op(label, [name](Impl& impl, void* w) {
    if (Window* record = impl.find(name)) Impl::start_load(*record);
    gtk_widget_show(GTK_WIDGET(w));
    // No window manager restacks a popup: it goes above what covered it since the last show.
    if (gtk_window_get_window_type(GTK_WINDOW(w)) == GTK_WINDOW_POPUP)
      if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_raise(gdk);
  });
}

Result<void> GtkShell::hide_window(std::string_view label) {
  return window_op(label, [](Impl&, void* w) { gtk_widget_hide(GTK_WIDGET(w)); });
}

Result<void> GtkShell::focus_window(std::string_view label) {
  return window_op(label, [](Impl&, void* w) { gtk_window_present(GTK_WINDOW(w)); });
}

Result<void> GtkShell::unminimize_window(std::string_view label) {
  return window_op(label, [](Impl&, void* w) { gtk_window_deiconify(GTK_WINDOW(w)); });
}

Result<void> GtkShell::set_window_position(std::string_view label, std::int32_t x, std::int32_t y) {
  // GTK moves in logical pixels: the physical position divided by the
  // window's integer scale.
  return window_op(label, [x, y](Impl&, void* w) {
    int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(w)));
    gtk_window_move(GTK_WINDOW(w), x / scale, y / scale);
  });
}

std::optional<std::vector<host::Monitor>> GtkShell::monitors() const {
  if (!on_ui_thread()) return std::nullopt;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  // X11 has one integer scale for the whole screen.
  int scale = 1;
  if (GdkWindow* root = gdk_get_default_root_window())
    scale = std::max(1, gdk_window_get_scale_factor(root));
  std::vector<host::Monitor> out;
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display)) {
    auto bounds = platform::x11::randr_monitors(gdk_x11_display_get_xdisplay(display));
    if (!bounds) return std::nullopt;
    for (const auto& b : *bounds)
      out.push_back({b.x, b.y, b.width, b.height, static_cast<double>(scale)});
    return out;
  }
#endif
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle g{};
    gdk_monitor_get_geometry(m, &g);
    int s = std::max(1, gdk_monitor_get_scale_factor(m));
    out.push_back({g.x * s, g.y * s, static_cast<std::uint32_t>(std::max(0, g.width) * s),
                   static_cast<std::uint32_t>(std::max(0, g.height) * s), static_cast<double>(s)});
  }
  return out;
}

std::optional<host::Monitor> GtkShell::current_monitor(std::string_view label) const {
  if (!on_ui_thread()) return std::nullopt;
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end() || !it->second->window) return std::nullopt;
  auto list = monitors();
  if (!list || list->empty()) return std::nullopt;
  GtkWindow* win = GTK_WINDOW(it->second->window);
  int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(win)));
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(win, &x, &y);
  gtk_window_get_size(win, &w, &h);
  long long cx = (static_cast<long long>(x) + w / 2) * scale;
  long long cy = (static_cast<long long>(y) + h / 2) * scale;
  for (const auto& m : *list)
    if (m.x <= cx && cx < static_cast<long long>(m.x) + m.width && m.y <= cy &&
        cy < static_cast<long long>(m.y) + m.height)
      return m;
  // Off every monitor: the first one, as the system's nearest-monitor rule would
  // give for a window left of or above the screen.
  return list->front();
}

Result<void> GtkShell::close_window(std::string_view label) {
  // gtk_window_close sends the same delete event as the close button.
  return window_op(label, [](Impl&, void* w) { gtk_window_close(GTK_WINDOW(w)); });
}

Result<void> GtkShell::create_window(const host::WindowSpec& spec) {
  if (!on_ui_thread()) return std::unexpected(std::string("windows are created on the UI thread"));
  if (has_window(spec.label))
    return std::unexpected("a window with the label " + spec.label + " already exists");
  auto w = std::make_unique<Window>();
  w->impl = impl_.get();
  w->label = spec.label;
  w->events = spec.events;

  GtkWindow* win = GTK_WINDOW(gtk_window_new(spec.popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL));
  w->window = GTK_WIDGET(win);
  gtk_window_set_title(win, spec.title.c_str());
  gtk_window_set_default_size(win, spec.width, spec.height);
  if (spec.min_width > 0 || spec.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = spec.min_width;
    geometry.min_height = spec.min_height;
    gtk_window_set_geometry_hints(win, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (spec.centred) gtk_window_set_position(win, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(win, spec.decorated);
  gtk_window_set_keep_above(win, spec.always_on_top);
  gtk_window_set_accept_focus(win, spec.focusable);
  gtk_window_set_focus_on_map(win, spec.focusable && spec.focused);
  gtk_window_set_skip_taskbar_hint(win, spec.skip_taskbar);
  gtk_window_set_skip_pager_hint(win, spec.skip_taskbar);
  gtk_window_set_icon(win, impl_->icon);
  if (spec.transparent) {
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(w->window)))
      gtk_widget_set_visual(w->window, rgba);
    gtk_widget_set_app_paintable(w->window, TRUE);
  }
  if (spec.click_through) {
    g_signal_connect(w->window, "realize", G_CALLBACK(Impl::apply_click_through), nullptr);
    if (gtk_widget_get_realized(w->window)) Impl::apply_click_through(w->window, nullptr);
  }

  w->content = webkit_user_content_manager_new();
  std::string label_script =
      "window.__VORN_WINDOW_LABEL__ = " + nlohmann::json(spec.label).dump() + ";";
  WebKitUserScript* script =
      webkit_user_script_new(label_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(w->content, script);
  webkit_user_script_unref(script);
  g_signal_connect(w->content, "script-message-with-reply-received::vorn",
                   G_CALLBACK(Impl::on_script_message), w.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(w->content, "vorn",
                                                                         nullptr);

  // Under --automation every view is automation-controlled, so a driver lists the overlay's
  // view beside the main one as a window handle of its own.
  const bool automated = impl_->options.automation;
  Window* main = impl_->find(app::kMainLabel);
  GObject* view_object;
  if (main && main->view) {
    // Sharing the main view's web process keeps the second window cheap.
    view_object = G_OBJECT(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "related-view", main->view, "user-content-manager", w->content,
        "settings", impl_->settings, "is-controlled-by-automation", automated, nullptr));
  } else {
    view_object = G_OBJECT(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", impl_->context, "user-content-manager", w->content,
        "settings", impl_->settings, "is-controlled-by-automation", automated, nullptr));
  }
  w->view = WEBKIT_WEB_VIEW(view_object);
  attach_input_method(w->view);
  // The page's alert and confirm are modal for the main window, whichever view asks.
  attach_script_dialogs(w->view, w->content, [impl = impl_.get()]() -> GtkWindow* {
    Window* main = impl->find(app::kMainLabel);
    return main && main->window ? GTK_WINDOW(main->window) : nullptr;
  });
  if (spec.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(w->view, &clear);
  } else if (GdkRGBA base;
             !spec.background.empty() && gdk_rgba_parse(&base, spec.background.c_str())) {
    webkit_web_view_set_background_color(w->view, &base);
    GtkCssProvider* css = gtk_css_provider_new();
    std::string rule = "window { background-color: " + spec.background + "; }";
    if (gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr))
      gtk_style_context_add_provider(gtk_widget_get_style_context(w->window),
                                     GTK_STYLE_PROVIDER(css),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
  }
  g_signal_connect(w->view, "load-changed", G_CALLBACK(Impl::on_load_changed), w.get());
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(Impl::on_decide_policy), nullptr);
  g_signal_connect(w->view, "create", G_CALLBACK(Impl::on_create), nullptr);
  // No file drops: the page takes none, and a drop must not navigate the view.
  gtk_drag_dest_unset(GTK_WIDGET(w->view));
  gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(w->view));
  g_signal_connect(w->window, "delete-event", G_CALLBACK(Impl::on_delete), w.get());
  g_signal_connect(w->window, "destroy", G_CALLBACK(Impl::on_destroy), w.get());

  w->pending_uri = std::string(app::kPageOrigin) + "/" + spec.page;
  Window* first = impl_->find(app::kMainLabel);
  if (spec.visible || !first || first->loaded)
    Impl::start_load(*w);
  else
    w->holds = true;
  gtk_widget_show(GTK_WIDGET(w->view));
  if (spec.visible) gtk_widget_show(w->window);

  {
    std::lock_guard lock(labels_mutex_);
    labels_[spec.label] = true;
  }
  impl_->windows[spec.label] = std::move(w);
  return {};
}

Result<void> GtkShell::build_tray(const host::TraySpec& spec,
                                  std::function<void(std::string_view)> on_menu,
                                  std::function<void(const host::TrayIconEvent&)> on_icon) {
  if (!on_ui_thread()) return std::unexpected(std::string("the tray is built on the UI thread"));
  if (impl_->tray) return std::unexpected(std::string("the tray icon exists already"));
  if (!impl_->icon) return std::unexpected(std::string("missing default window icon"));
  impl_->on_menu = std::move(on_menu);
  impl_->on_icon = std::move(on_icon);

  // The indicator takes its image from a file: a copy of the window icon in
  // the user's runtime folder.
  std::filesystem::path dir =
      std::filesystem::path(g_get_user_runtime_dir()) / platform::kAppIdentifier / "tray";
  VORN_TRY_VOID(util::create_private_dirs(dir));
  GError* error = nullptr;
  if (!gdk_pixbuf_save(impl_->icon, (dir / (spec.id + ".png")).c_str(), "png", &error, nullptr)) {
    std::string text = error ? error->message : "cannot write the tray icon";
    g_clear_error(&error);
    return std::unexpected(text);
  }

  // The indicator asks for the session bus asynchronously; on a busy machine
  // that request now and then ends without a connection (about one start in
  // ten) and the icon never registers. With the shared connection made here
  // first, the indicator finds it ready.
  if (!impl_->session_bus) {
    impl_->session_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!impl_->session_bus) {
      std::string text = error ? error->message : "no session bus";
      g_clear_error(&error);
      return std::unexpected("tray icon: " + text);
    }
  }
  Impl* impl = impl_.get();
  VORN_TRY(tray, TrayIndicator::create(spec, dir, [impl](std::string_view id) {
             if (impl->on_menu) impl->on_menu(id);
           }));
  impl_->tray = std::move(tray);
  return {};
}

bool GtkShell::has_tray() const {
  return impl_->tray && impl_->tray->connected();
}

}  // namespace vorn::shell
