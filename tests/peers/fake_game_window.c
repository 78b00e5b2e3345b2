/* A stand-in for the game's window: one top-level X window with the game's
 * title and class, mapped at the given place and size, that lives until it is
 * killed (or its display goes away).
 *
 *   fake_game_window X Y WIDTH HEIGHT [--fullscreen]
 *
 * Once the window is mapped its id is printed on stdout (decimal, one line), so
 * a test can move it with its own tools. --fullscreen asks a window manager for
 * the fullscreen state, as the game does. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: %s X Y WIDTH HEIGHT [--fullscreen]\n", argv[0]);
    return 2;
  }
  int x = atoi(argv[1]), y = atoi(argv[2]);
  int width = atoi(argv[3]), height = atoi(argv[4]);
  const char* title = "League of Legends (TM) Client";
  const int fullscreen = argc > 5 && strcmp(argv[5], "--fullscreen") == 0;
  if (width <= 0 || height <= 0) {
    fprintf(stderr, "the size must be positive\n");
    return 2;
  }

  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "no X display\n");
    return 1;
  }
  int screen = DefaultScreen(d);
  Window w = XCreateSimpleWindow(d, RootWindow(d, screen), x, y, (unsigned)width, (unsigned)height,
                                 0, BlackPixel(d, screen), BlackPixel(d, screen));
  XStoreName(d, w, title);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False),
                  8, PropModeReplace, (const unsigned char*)title, (int)strlen(title));
  XClassHint hint = {"League of Legends.exe", "RiotWindowClass"};
  XSetClassHint(d, w, &hint);
  /* Without a window manager the requested place is where the window goes;
   * with one, the position hint asks for it. */
  XSizeHints size = {0};
  size.flags = USPosition | USSize;
  size.x = x, size.y = y, size.width = width, size.height = height;
  XSetWMNormalHints(d, w, &size);
  if (fullscreen) {
    /* Read by the window manager when it takes the window on at its map. */
    Atom state = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    (const unsigned char*)&state, 1);
  }
  XSelectInput(d, w, StructureNotifyMask);
  XMapWindow(d, w);

  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == MapNotify) {
      printf("%lu\n", (unsigned long)w);
      fflush(stdout);
    }
  }
}
