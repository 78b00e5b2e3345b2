/* The time from the grave-accent key going down to the overlay's window being
 * mapped, and from the key going up to it being unmapped, as the X server sees
 * them: the key is pressed and released through XTest and the map and unmap
 * arrive as events of the root window, so no polling adds to the figures.
 *
 *   overlay_key_latency ROUNDS WIDTH HEIGHT
 *
 * The overlay is the top-level window of WIDTH x HEIGHT (physical pixels) that
 * is mapped after the first press. One line per round on stdout: "down_ms
 * up_ms". Exit 1 when a map or unmap has not come 5 s after its key. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/* Waits for an event of `type` on a child of the root: the window `*w`, or when
 * *w is 0 any window of the given size (then stored in *w). 0 on time-out. */
static int wait_for(Display* d, int type, Window* w, int width, int height, double start) {
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != type) continue;
      Window got = type == MapNotify ? e.xmap.window : e.xunmap.window;
      if (*w == 0) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, got, &a) || a.width != width || a.height != height) continue;
        *w = got;
      }
      if (got == *w) return 1;
    }
    double left = start + 5000 - now_ms();
    if (left <= 0) return 0;
    struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, (int)left + 1);
  }
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s ROUNDS WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  int rounds = atoi(argv[1]), width = atoi(argv[2]), height = atoi(argv[3]);
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "no X display\n");
    return 1;
  }
  int ev, er, major, minor;
  if (!XTestQueryExtension(d, &ev, &er, &major, &minor)) {
    fprintf(stderr, "no XTest\n");
    return 1;
  }
  KeyCode grave = XKeysymToKeycode(d, XK_grave);
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  Window overlay = 0;
  for (int i = 0; i < rounds; ++i) {
    double down = now_ms();
    XTestFakeKeyEvent(d, grave, True, CurrentTime);
    XFlush(d);
    if (!wait_for(d, MapNotify, &overlay, width, height, down)) {
      fprintf(stderr, "round %d: the overlay was not mapped\n", i + 1);
      XTestFakeKeyEvent(d, grave, False, CurrentTime);
      XSync(d, False);
      return 1;
    }
    double mapped = now_ms();
    double up = now_ms();
    XTestFakeKeyEvent(d, grave, False, CurrentTime);
    XFlush(d);
    if (!wait_for(d, UnmapNotify, &overlay, width, height, up)) {
      fprintf(stderr, "round %d: the overlay was not unmapped\n", i + 1);
      return 1;
    }
    printf("%.2f %.2f\n", mapped - down, now_ms() - up);
    fflush(stdout);
    /* Off the hotkey loop's 16 ms beat by a varying amount each round. */
    struct timespec pause = {0, (150 + (i * 37) % 100) * 1000000L};
    nanosleep(&pause, NULL);
  }
  return 0;
}
