// A reader at an X display for the window smoke test: moves the pointer to the middle of the
// screen, then clicks the left button and presses Return in turn, with a pause after each, through
// the XTest extension.
//   x_reader CLICKS KEYS PAUSE_MS

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: x_reader CLICKS KEYS PAUSE_MS\n");
        return 2;
    }
    const int clicks = std::atoi(argv[1]);
    const int keys = std::atoi(argv[2]);
    const useconds_t pause = static_cast<useconds_t>(std::atoi(argv[3])) * 1000u;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_reader: cannot open the display\n");
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "x_reader: the display has no XTest extension\n");
        return 1;
    }
    const Screen* screen = DefaultScreenOfDisplay(display);
    XTestFakeMotionEvent(display, -1, WidthOfScreen(screen) / 2, HeightOfScreen(screen) / 2, 0);
    XFlush(display);
    usleep(100000);
    for (int i = 0; i < clicks; ++i) {
        XTestFakeButtonEvent(display, 1, True, 0);
        XFlush(display);
        usleep(50000);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        usleep(pause);
    }
    const KeyCode ret = XKeysymToKeycode(display, XK_Return);
    for (int i = 0; i < keys; ++i) {
        XTestFakeKeyEvent(display, ret, True, 0);
        XFlush(display);
        usleep(50000);
        XTestFakeKeyEvent(display, ret, False, 0);
        XFlush(display);
        usleep(pause);
    }
    XCloseDisplay(display);
    return 0;
}
