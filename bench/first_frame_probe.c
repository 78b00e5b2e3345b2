// The first-paint probe of the start-up bench (bench/startup.py runs it).
//
//   vorn_first_frame_probe [WIDTHxHEIGHT]
//
// The probe connects to the X server and prints "ready". Then it reads from its
// standard input one line: the CLOCK_MONOTONIC time, in seconds, at which the
// measured program was started. It waits for a viewable window of the given size
// (1280x820 unless told), then watches it through the DAMAGE extension: after
// each drawing into it, it reads the window back and counts its colours. When
// more than eight show (the theme's or the page's flat background is one), it
// prints the time since the start in seconds and ends; exit 2 when that does not
// happen within 10 s.
//
// Being told of every drawing, it sees the first frame when it is drawn; a
// capture taken on a timer sees it up to a poll later, and its captures load the
// X server and the machine while the programs start. Connected before the
// program starts, it also keeps the server from resetting under the program: a
// server resets when its last client has gone, and refuses connections while it
// does.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

enum { kEnoughColours = 8, kSampleStride = 7, kTimeoutSeconds = 10 };

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// X errors are expected: a window can go away between listing and reading it.
static int ignore_error(Display* display, XErrorEvent* event) {
  (void)display;
  (void)event;
  return 0;
}

static Window find_window(Display* display, Window under, int width, int height) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, under, &attributes) && attributes.width == width &&
      attributes.height == height && attributes.map_state == IsViewable)
    return under;
  Window root, parent, *children = NULL;
  unsigned count = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i)
    found = find_window(display, children[i], width, height);
  if (children) XFree(children);
  return found;
}

// More than kEnoughColours distinct pixel values among every kSampleStride-th
// pixel of the window, read row after row.
static int shows_content(Display* display, Window window, int width, int height) {
  XImage* image =
      XGetImage(display, window, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
  if (!image) return 0;
  unsigned long seen[kEnoughColours + 1];
  int distinct = 0;
  for (long i = 0; i < (long)width * height && distinct <= kEnoughColours; i += kSampleStride) {
    unsigned long pixel = XGetPixel(image, (int)(i % width), (int)(i / width));
    int k = 0;
    while (k < distinct && seen[k] != pixel) ++k;
    if (k == distinct) seen[distinct++] = pixel;
  }
  XDestroyImage(image);
  return distinct > kEnoughColours;
}

int main(int argc, char** argv) {
  int width = 1280, height = 820;
  if (argc > 1 && sscanf(argv[1], "%dx%d", &width, &height) != 2) {
    fputs("usage: vorn_first_frame_probe [WIDTHxHEIGHT]\n", stderr);
    return 1;
  }
  // The last run's program may just have left: the server then resets first.
  Display* display = NULL;
  for (const double asked = now(); !(display = XOpenDisplay(NULL)); usleep(2000)) {
    if (now() - asked > kTimeoutSeconds) {
      fputs("vorn_first_frame_probe: cannot open the display\n", stderr);
      return 1;
    }
  }
  puts("ready");
  fflush(stdout);
  double start = 0;
  if (scanf("%lf", &start) != 1) return 1;
  int damage_event = 0, damage_error = 0;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
    fputs("vorn_first_frame_probe: the X server has no DAMAGE extension\n", stderr);
    return 1;
  }
  XSetErrorHandler(ignore_error);

  Window window = 0;
  while (!(window = find_window(display, DefaultRootWindow(display), width, height))) {
    if (now() - start > kTimeoutSeconds) return 2;
    usleep(2000);
  }
  // Created before the first read, so no drawing between the two goes unseen.
  XDamageCreate(display, window, XDamageReportNonEmpty);
  XSync(display, False);
  int painted = shows_content(display, window, width, height);
  while (!painted) {
    const double left = kTimeoutSeconds - (now() - start);
    if (left <= 0) return 2;
    if (!XPending(display)) {
      struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, (int)(left * 1000) + 1);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != damage_event + XDamageNotify) continue;
    // Taken back before the read: drawing during the read reports again.
    XDamageSubtract(display, ((XDamageNotifyEvent*)&event)->damage, None, None);
    painted = shows_content(display, window, width, height);
  }
  printf("%.4f\n", now() - start);
  return 0;
}
