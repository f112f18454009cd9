// Sends key presses and clicks to one window as events from another client (XSendEvent), which
// needs no XTEST extension: the way to drive the program on an X server that has none.
//   synthetic_input key <window> <keysym>...        press and release each key in turn
//   synthetic_input click <window> <button> <x> <y> press and release a button at (x, y)
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A key or button event for `window` on its screen, everything else zero.
template <typename Event>
Event eventFor(Display* display, Window window) {
    Event event;
    std::memset(&event, 0, sizeof event);
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow(display);
    event.time = CurrentTime;
    event.same_screen = True;
    return event;
}

void sendKey(Display* display, Window window, const char* name) {
    const KeySym keysym = XStringToKeysym(name);
    XKeyEvent event = eventFor<XKeyEvent>(display, window);
    event.keycode = XKeysymToKeycode(display, keysym);
    for (int type : {KeyPress, KeyRelease}) {
        event.type = type;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&event));
    }
}

void sendClick(Display* display, Window window, unsigned button, int x, int y) {
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XButtonEvent event = eventFor<XButtonEvent>(display, window);
    event.button = button;
    event.x = x;
    event.y = y;
    event.x_root = rootX;
    event.y_root = rootY;
    for (int type : {ButtonPress, ButtonRelease}) {
        event.type = type;
        event.state = type == ButtonRelease ? (Button1Mask << (button - 1)) : 0;
        // Without an event mask the event goes to the client that created the window.
        XSendEvent(display, window, False, 0, reinterpret_cast<XEvent*>(&event));
    }
}

} // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (!display || argc < 4) {
        std::fputs("usage: synthetic_input key <window> <keysym>... | click <window> <button> <x> <y>\n",
                   stderr);
        return 2;
    }
    const std::string command = argv[1];
    const Window window = std::strtoul(argv[2], nullptr, 0);
    if (command == "key") {
        for (int i = 3; i < argc; ++i) sendKey(display, window, argv[i]);
    } else if (command == "click" && argc == 6) {
        sendClick(display, window, unsigned(std::atoi(argv[3])), std::atoi(argv[4]), std::atoi(argv[5]));
    } else {
        return 2;
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
