// The reference the start-up bench measures the program against: a bare GTK3 +
// WebKitGTK 4.1 window of the main window's size showing one static page, with the
// shell's web settings (no GL compositing, no GL in this process).
//
//   bare_window [--tick-ms N]
//
// With --tick-ms the window calls a script function every N ms, as the program's
// page receives its status event, so the event cost can be told apart.
#include <gtk/gtk.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char kPage[] =
    "<!doctype html><html><head><meta charset=utf-8><style>"
    "html,body{margin:0;height:100%;background:#10131a;color:#eef1f8;font:14px sans-serif}"
    "main{padding:32px}h1{font-size:22px}p{color:#aeb8ca}"
    "</style></head><body><main><h1>Reference window</h1>"
    "<p>One static page, no script of its own.</p></main>"
    "<script>window.tick=function(p){window.last=p;};</script></body></html>";

static gboolean on_tick(gpointer data) {
  static int n = 0;
  char script[96];
  snprintf(script, sizeof script, "tick({\"connected\":false,\"pass\":%d})", ++n);
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(data), script, -1, NULL, NULL, NULL, NULL,
                                      NULL);
  return G_SOURCE_CONTINUE;
}

int main(int argc, char** argv) {
  int tick_ms = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (strcmp(argv[i], "--tick-ms") == 0) tick_ms = atoi(argv[i + 1]);

  setenv("GDK_GL", "disable", 0);
  gtk_init(&argc, &argv);

  // As the shell: no EGL vendor while the context opens (the web process has its own).
  int hide_egl = getenv("__EGL_VENDOR_LIBRARY_FILENAMES") == NULL;
  if (hide_egl) setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/dev/null", 1);
  WebKitWebContext* context = webkit_web_context_new();
  if (hide_egl) unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  gtk_window_set_title(GTK_WINDOW(window), "bare window");
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "settings", settings, NULL));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_widget_show_all(window);
  if (tick_ms > 0) g_timeout_add(tick_ms, on_tick, view);
  gtk_main();
  return 0;
}
