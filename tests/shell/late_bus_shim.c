/* Preloaded into the program by a test (LD_PRELOAD, see program_support's
 * use_late_bus_shim): the tray indicator library's first request for the
 * session bus answers VORN_TEST_INDICATOR_BUS_DELAY_MS milliseconds late, as it
 * now and then does on a loaded machine, where the thread that answers it runs
 * late. The library's watcher of the tray host then learns of the host before
 * the library has its bus. Every other g_bus_get() is GIO's own. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <gio/gio.h>
#include <stdlib.h>
#include <string.h>

typedef void (*BusGet)(GBusType, GCancellable*, GAsyncReadyCallback, gpointer);

struct Deferred {
  BusGet real;
  GBusType type;
  GCancellable* cancellable;
  GAsyncReadyCallback callback;
  gpointer user_data;
};

static gboolean ask_now(gpointer data) {
  struct Deferred* d = data;
  d->real(d->type, d->cancellable, d->callback, d->user_data);
  if (d->cancellable) g_object_unref(d->cancellable);
  g_free(d);
  return G_SOURCE_REMOVE;
}

/* True when the code at `address` belongs to the indicator library. */
static int from_indicator(const void* address) {
  Dl_info info;
  return dladdr(address, &info) && info.dli_fname && strstr(info.dli_fname, "appindicator");
}

void g_bus_get(GBusType type, GCancellable* cancellable, GAsyncReadyCallback callback,
               gpointer user_data) {
  static BusGet real;
  /* GIO's function (POSIX's way to turn dlsym's answer into one). */
  if (!real) *(void**)(&real) = dlsym(RTLD_NEXT, "g_bus_get");
  static int delayed;  /* the UI thread's calls only: the indicator is made there */
  const char* delay = getenv("VORN_TEST_INDICATOR_BUS_DELAY_MS");
  if (!delay || delayed || !from_indicator(__builtin_return_address(0))) {
    real(type, cancellable, callback, user_data);
    return;
  }
  delayed = 1;
  struct Deferred* d = g_new0(struct Deferred, 1);
  *d = (struct Deferred){real, type, cancellable ? g_object_ref(cancellable) : NULL, callback,
                         user_data};
  g_timeout_add((guint)strtoul(delay, NULL, 10), ask_now, d);
}
