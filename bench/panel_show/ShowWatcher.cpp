#include "ShowWatcher.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <initializer_list>
#include <poll.h>

namespace {

void tap(Display* display, std::initializer_list<KeySym> keys) {
    for (KeySym key : keys)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, CurrentTime);
    XFlush(display);
}

} // namespace

ShowWatcher::ShowWatcher()
    : m_display(XOpenDisplay(nullptr)) {}

ShowWatcher::~ShowWatcher() {
    if (m_thread.joinable())
        m_thread.join();
    if (m_display)
        XCloseDisplay(m_display);
}

void ShowWatcher::start(unsigned long window, int count, bool waitForFrame) {
    m_thread = std::thread([this, window, count, waitForFrame] { run(window, count, waitForFrame); });
}

void ShowWatcher::pressHotkey() {
    tap(m_display, {XK_Super_L, XK_Shift_L, XK_v});
}

void ShowWatcher::pressEscape() {
    tap(m_display, {XK_Escape});
}

bool ShowWatcher::waitFor(int type, unsigned long window, Clock::time_point& at) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == type && event.xany.window == window) {
                at = Clock::now();
                return true;
            }
        }
        pollfd descriptor{ConnectionNumber(m_display), POLLIN, 0};
        poll(&descriptor, 1, 5);
    }
    return false;
}

void ShowWatcher::run(unsigned long window, int count, bool waitForFrame) {
    XSelectInput(m_display, window, StructureNotifyMask | ExposureMask);
    XSync(m_display, False);
    // A user presses the hot key on the keyboard they have been typing on. The synthesized keys
    // come from another device, XTEST's: the X server's first key from it switches the core
    // keyboard over and announces a new keyboard to every client, which all read the keymap
    // again (the program, the window manager). That is the X server's and this watcher's doing,
    // not the panel's, so it happens before the first measured press. Shift alone opens nothing.
    tap(m_display, {XK_Shift_L});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int i = 0; i < count; ++i) {
        Showing showing{};
        m_frame.store(0);
        showing.keyPressed = Clock::now();
        pressHotkey();
        if (!waitFor(MapNotify, window, showing.mapped) ||
            !waitFor(Expose, window, showing.exposed)) {
            std::fprintf(stderr, "showing %d: the panel did not appear\n", i);
            break;
        }
        if (waitForFrame) {
            const auto deadline = Clock::now() + std::chrono::seconds(5);
            while (m_frame.load() == 0 && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            showing.framePainted = Clock::time_point(Clock::duration(m_frame.load()));
        } else {
            showing.framePainted = showing.exposed;
        }
        m_showings.push_back(showing);

        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        pressEscape();
        Clock::time_point unmapped;
        if (!waitFor(UnmapNotify, window, unmapped)) {
            std::fprintf(stderr, "showing %d: the panel did not hide\n", i);
            break;
        }
        // Longer than the toolkit's grace period for a lost focus.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    m_finished.store(true);
}
