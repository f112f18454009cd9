// Hot key to panel for the running program, measured from outside as another X client: presses
// Super+Shift+V through XTEST and records when the program's panel window is mapped and first
// exposed; prints the first opening, the medians and the longest.
//   hotkey_latency <pid> [showings, default 20]
#include "../panel_show/ShowWatcher.h"
#include "X11WindowProperty.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = ShowWatcher::Clock;

unsigned long windowPid(Display* display, Window window) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    return pidAtom == None ? 0 : singlePropertyValue(display, window, pidAtom, XA_CARDINAL);
}

// The program's window at least as large as the panel's minimum size, anywhere below the root (a
// window manager puts it inside a frame of its own); mapped, or only created when `mapped` is
// false.
Window findPanel(Display* display, Window parent, unsigned long pid, bool mapped = true) {
    Window root = 0;
    Window parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (windowPid(display, children[i]) == pid &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == (mapped ? IsViewable : IsUnmapped) &&
            attributes.c_class == InputOutput && attributes.width >= 480 && attributes.height >= 360)
            found = children[i];
        else
            found = findPanel(display, children[i], pid, mapped);
    }
    if (children)
        XFree(children);
    return found;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: hotkey_latency <pid> [showings]\n", stderr);
        return 2;
    }
    const unsigned long pid = std::strtoul(argv[1], nullptr, 10);
    const int showings = argc > 2 ? std::atoi(argv[2]) : 20;
    Display* display = XOpenDisplay(nullptr);
    ShowWatcher watcher;
    if (!display || !watcher.connected()) {
        std::fputs("hotkey_latency: no X display\n", stderr);
        return 1;
    }

    // The program builds its panel's window ahead of the first showing, which then counts too.
    // A program that does not is shown once first to find the window, kept for later showings.
    Window panel = findPanel(display, DefaultRootWindow(display), pid, false);
    const bool firstIncluded = panel != 0;
    if (!panel) {
        watcher.pressHotkey();
        for (int i = 0; i < 500 && !panel; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            panel = findPanel(display, DefaultRootWindow(display), pid);
        }
        if (!panel) {
            std::fputs("hotkey_latency: the panel did not appear\n", stderr);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        watcher.pressEscape();
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }

    watcher.start(panel, showings, false);
    while (!watcher.finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<double> mapped;
    std::vector<double> exposed;
    for (const ShowWatcher::Showing& showing : watcher.showings()) {
        mapped.push_back(milliseconds(showing.mapped - showing.keyPressed));
        exposed.push_back(milliseconds(showing.exposed - showing.keyPressed));
    }
    if (!mapped.empty())
        std::printf("hot key to panel mapped, %s opening: %.1f ms\n",
                    firstIncluded ? "first" : "second", mapped.front());
    std::printf("hot key to panel mapped, median of %zu: %.1f ms (max %.1f ms)\n", mapped.size(),
                median(mapped), mapped.empty() ? 0 : *std::max_element(mapped.begin(), mapped.end()));
    std::printf("hot key to panel exposed, median of %zu: %.1f ms (max %.1f ms)\n", exposed.size(),
                median(exposed), exposed.empty() ? 0 : *std::max_element(exposed.begin(), exposed.end()));
    XCloseDisplay(display);
    return int(watcher.showings().size()) == showings ? 0 : 1;
}
