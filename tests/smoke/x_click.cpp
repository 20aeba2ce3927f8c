// A reader at an X display who skips to a choice and clicks a point of the player's window: holds
// Control for a while (the player skips while it is held), then clicks the left button at a point
// given in the window's own pixels, through the XTest extension.
//   x_click WIDTH HEIGHT X Y HOLD_MS
// The window is the first mapped top-level window of WIDTH x HEIGHT.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A mapped window of that size at or under `w`, or 0.
Window Find(Display* d, Window w, int width, int height, int depth) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && a.width == width && a.height == height) return w;
    if (depth == 0) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) found = Find(d, children[i], width, height, depth - 1);
    if (children) XFree(children);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: x_click WIDTH HEIGHT X Y HOLD_MS\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    const useconds_t hold = static_cast<useconds_t>(std::atoi(argv[5])) * 1000u;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_click: cannot open the display\n");
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "x_click: the display has no XTest extension\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const Window window = Find(display, root, width, height, 3);
    if (!window) {
        std::fprintf(stderr, "x_click: no %d x %d window on the display\n", width, height);
        return 1;
    }
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, root, x, y, &rx, &ry, &child);
    // Inside the window (for the keyboard focus), then Control held while the story skips.
    XTestFakeMotionEvent(display, -1, rx, ry, 0);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XFlush(display);
    usleep(100000);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    if (hold > 0) {
        XTestFakeKeyEvent(display, control, True, 0);
        XFlush(display);
        usleep(hold);
        XTestFakeKeyEvent(display, control, False, 0);
        XFlush(display);
        usleep(500000);
    }
    // A small move first, so the pointer enters what is under it, then the click.
    XTestFakeMotionEvent(display, -1, rx + 1, ry, 0);
    XFlush(display);
    usleep(100000);
    XTestFakeMotionEvent(display, -1, rx, ry, 0);
    XFlush(display);
    usleep(300000);
    XTestFakeButtonEvent(display, 1, True, 0);
    XFlush(display);
    usleep(50000);
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
    XCloseDisplay(display);
    std::printf("x_click: clicked (%d, %d) of the window at (%d, %d) of the screen\n", x, y, rx, ry);
    return 0;
}
