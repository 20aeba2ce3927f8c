// A reader at an X display for the window smoke test: moves the pointer to the middle of the
// screen, then clicks the left button and presses Return in turn, with a pause after each, through
// the XTest extension.
//   x_reader CLICKS KEYS PAUSE_MS
// Or a list of steps, each one argument:
//   x_reader do "key NAME" "click X Y" "rclick X Y" "wheel up|down" "wait MS" "pixel X Y" "size"
//               "shot FILE" "press X Y"
// ("pixel" prints the colour at a screen point as "R G B", "size" the largest top-level window as
// "W H", "shot" writes the screen to FILE as a PPM picture; "press" waits, up to 40 s, until the
// point X Y of the 1920 x 1080 frame, in the largest top-level window, has shown one colour other
// than black for a second (the screen there is up and its fade done), then clicks it).

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Tap(Display* d, unsigned button) {
    XTestFakeButtonEvent(d, button, True, 0);
    XFlush(d);
    usleep(50000);
    XTestFakeButtonEvent(d, button, False, 0);
    XFlush(d);
}

struct Placed {
    int x = 0, y = 0, width = 0, height = 0;
};

// The largest viewable top-level window, in screen pixels.
Placed Largest(Display* d) {
    Window root = DefaultRootWindow(d), r = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Placed best;
    XQueryTree(d, root, &r, &parent, &children, &n);
    for (unsigned c = 0; c < n; ++c) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[c], &a) && a.map_state == IsViewable &&
            a.width * a.height > best.width * best.height) {
            best = {a.x, a.y, a.width, a.height};
        }
    }
    if (children) XFree(children);
    return best;
}

unsigned long PixelAt(Display* d, int x, int y) {
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
    return p;
}

// Clicks the point (x, y) of the 1920 x 1080 frame once the window shows it steadily.
bool Press(Display* d, int x, int y) {
    int steady = 0;
    unsigned long last = 0;
    for (int tries = 0; tries < 800; ++tries) {
        const Placed w = Largest(d);
        if (w.width > 0 && w.height > 0) {
            // The frame is fitted into the window, centred.
            const double scale = std::min(w.width / 1920.0, w.height / 1080.0);
            const int sx = w.x + static_cast<int>((w.width - 1920.0 * scale) / 2 + x * scale);
            const int sy = w.y + static_cast<int>((w.height - 1080.0 * scale) / 2 + y * scale);
            const unsigned long p = PixelAt(d, sx, sy);
            steady = (p != 0 && p == last) ? steady + 1 : 0;
            last = p;
            if (steady >= 20) {
                XTestFakeMotionEvent(d, -1, sx, sy, 0);
                XFlush(d);
                usleep(100000);
                Tap(d, 1);
                return true;
            }
        }
        usleep(50000);
    }
    return false;
}

int Steps(Display* d, int count, char** steps) {
    Window root = DefaultRootWindow(d);
    for (int i = 0; i < count; ++i) {
        char word[32] = {0};
        char name[64] = {0};
        int x = 0, y = 0;
        if (std::sscanf(steps[i], "%31s", word) != 1) continue;
        const std::string w = word;
        if (w == "key" && std::sscanf(steps[i], "%*s %63s", name) == 1) {
            const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(name));
            if (code == 0) {
                std::fprintf(stderr, "x_reader: no key %s\n", name);
                return 1;
            }
            XTestFakeKeyEvent(d, code, True, 0);
            XFlush(d);
            usleep(50000);
            XTestFakeKeyEvent(d, code, False, 0);
            XFlush(d);
        } else if (w == "click" && std::sscanf(steps[i], "%*s %d %d", &x, &y) == 2) {
            XTestFakeMotionEvent(d, -1, x, y, 0);
            XFlush(d);
            usleep(100000);
            Tap(d, 1);
        } else if (w == "rclick" && std::sscanf(steps[i], "%*s %d %d", &x, &y) == 2) {
            // The right button.
            XTestFakeMotionEvent(d, -1, x, y, 0);
            XFlush(d);
            usleep(100000);
            Tap(d, 3);
        } else if (w == "wheel" && std::sscanf(steps[i], "%*s %63s", name) == 1) {
            Tap(d, std::strcmp(name, "up") == 0 ? 4u : 5u);
        } else if (w == "wait" && std::sscanf(steps[i], "%*s %d", &x) == 1) {
            usleep(static_cast<useconds_t>(x) * 1000u);
        } else if (w == "pixel" && std::sscanf(steps[i], "%*s %d %d", &x, &y) == 2) {
            XImage* image = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
            if (!image) return 1;
            const unsigned long p = XGetPixel(image, 0, 0);
            std::printf("%lu %lu %lu\n", (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            XDestroyImage(image);
        } else if (w == "shot" && std::sscanf(steps[i], "%*s %63s", name) == 1) {
            // The screen as a binary PPM picture.
            const Screen* screen = DefaultScreenOfDisplay(d);
            const int sw = WidthOfScreen(screen), sh = HeightOfScreen(screen);
            XImage* image = XGetImage(d, root, 0, 0, static_cast<unsigned>(sw), static_cast<unsigned>(sh), AllPlanes, ZPixmap);
            FILE* out = image ? std::fopen(name, "wb") : nullptr;
            if (!out) return 1;
            std::fprintf(out, "P6\n%d %d\n255\n", sw, sh);
            for (int py = 0; py < sh; ++py)
                for (int px = 0; px < sw; ++px) {
                    const unsigned long p = XGetPixel(image, px, py);
                    const unsigned char rgb[3] = {static_cast<unsigned char>((p >> 16) & 0xFF),
                                                  static_cast<unsigned char>((p >> 8) & 0xFF),
                                                  static_cast<unsigned char>(p & 0xFF)};
                    std::fwrite(rgb, 1, 3, out);
                }
            std::fclose(out);
            XDestroyImage(image);
        } else if (w == "size") {
            const Placed p = Largest(d);
            std::printf("%d %d\n", p.width, p.height);
        } else if (w == "press" && std::sscanf(steps[i], "%*s %d %d", &x, &y) == 2) {
            if (!Press(d, x, y)) {
                std::fprintf(stderr, "x_reader: the point %d %d of the window never settled\n", x, y);
                return 1;
            }
        } else {
            std::fprintf(stderr, "x_reader: cannot read the step \"%s\"\n", steps[i]);
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "do") == 0) {
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            std::fprintf(stderr, "x_reader: cannot open the display\n");
            return 1;
        }
        const int code = Steps(display, argc - 2, argv + 2);
        XCloseDisplay(display);
        return code;
    }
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
