// Waits for a viewable top-level window of an exact title (WM_NAME) and outer
// size (frame included, from _NET_FRAME_EXTENTS), polling the X server every
// millisecond. Prints "ID TIME_MS ROUNDS MEAN_MS LAST_MS": the window, the
// wall-clock time it was seen (milliseconds since the epoch, as bash's
// EPOCHREALTIME), the rounds polled, their mean length and the length of the
// last one (how late the window may have been seen). Exits 1 after the timeout, 2 without a display.
//
//   quorvat_window_poll TITLE WIDTHxHEIGHT TIMEOUT_MS
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double wallMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double monoMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

int g_badWindow(Display*, XErrorEvent*) { return 0; }  // a window gone between calls

bool matches(Display* d, Window w, const char* title, int width, int height, Atom extents) {
  // The name first: one round trip rules out nearly every window.
  char* name = nullptr;
  if (!XFetchName(d, w, &name) || !name) return false;
  const bool same = std::strcmp(name, title) == 0;
  XFree(name);
  if (!same) return false;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
  long frame[4] = {0, 0, 0, 0};
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, extents, 0, 4, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
          Success && data) {
    if (format == 32 && items == 4)
      for (int i = 0; i < 4; ++i) frame[i] = reinterpret_cast<long*>(data)[i];
    XFree(data);
  }
  return a.width + frame[0] + frame[1] == width && a.height + frame[2] + frame[3] == height;
}

// The window manager puts each client window inside a frame: look two levels down.
Window find(Display* d, Window parent, int depth, const char* title, int width, int height, Atom extents) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, parent, &root, &up, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && !found; ++i) {
    if (matches(d, children[i], title, width, height, extents)) found = children[i];
    else if (depth > 1) found = find(d, children[i], depth - 1, title, width, height, extents);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0, height = 0;
  if (argc != 4 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "usage: %s TITLE WIDTHxHEIGHT TIMEOUT_MS\n", argv[0]);
    return 2;
  }
  const double timeout = std::atof(argv[3]);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  XSetErrorHandler(g_badWindow);
  const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  const double start = monoMs();
  double roundStart = start;
  for (long rounds = 1;; ++rounds) {
    if (const Window w = find(d, DefaultRootWindow(d), 2, argv[1], width, height, extents)) {
      const double end = monoMs();
      std::printf("%lu %.3f %ld %.2f %.2f\n", static_cast<unsigned long>(w), wallMs(), rounds,
                  (end - start) / static_cast<double>(rounds), end - roundStart);
      return 0;
    }
    roundStart = monoMs();
    if (monoMs() - start > timeout) return 1;
    usleep(1000);
  }
}
