// A reader at an X display for the window smoke test: moves the pointer to the middle of the
// screen, then clicks the left button and presses Return in turn, with a pause after each, through
// the XTest extension.
//   x_reader CLICKS KEYS PAUSE_MS
// Or a list of steps, each one argument:
//   x_reader do "key NAME" "click X Y" "rclick X Y" "wheel up|down" "wait MS" "pixel X Y" "size" "shot FILE"
// ("pixel" prints the colour at a screen point as "R G B", "size" the largest top-level window as
// "W H", "shot" writes the screen to FILE as a PPM picture).

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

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
            Window r = 0, parent = 0, *children = nullptr;
            unsigned n = 0, best = 0, bw = 0, bh = 0;
            XQueryTree(d, root, &r, &parent, &children, &n);
            for (unsigned c = 0; c < n; ++c) {
                XWindowAttributes a;
                if (XGetWindowAttributes(d, children[c], &a) && a.map_state == IsViewable &&
                    static_cast<unsigned>(a.width * a.height) > best) {
                    best = static_cast<unsigned>(a.width * a.height);
                    bw = static_cast<unsigned>(a.width);
                    bh = static_cast<unsigned>(a.height);
                }
            }
            if (children) XFree(children);
            std::printf("%u %u\n", bw, bh);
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
