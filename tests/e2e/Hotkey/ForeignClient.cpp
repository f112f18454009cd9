#include "ForeignClient.h"

#include "Platform/KeyCodeTable.h"
#include "Platform/X11/X11ErrorTrap.h"
#include "X11WindowProperty.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdexcept>

ForeignClient::ForeignClient()
    : m_display(XOpenDisplay(nullptr)) {
    if (!m_display)
        throw std::runtime_error("no X display");
}

ForeignClient::~ForeignClient() {
    XCloseDisplay(m_display);
}

bool ForeignClient::grab(const HotkeyCombo& combo, unsigned int lockBits) {
    const KeyCode keycode =
        XKeysymToKeycode(m_display, KeyCodeTable::keysymForKeyCode(combo.keyCode).value());
    X11ErrorTrap trap(m_display);
    XGrabKey(m_display, keycode, KeyCodeTable::xModifierMask(combo.carbonModifiers) | lockBits,
             DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync);
    return !trap.failed();
}

bool ForeignClient::grabInEveryLockState(const HotkeyCombo& combo) {
    bool all = true;
    for (unsigned int lockBits : {0u, capsLock, numLock, capsLock | numLock})
        all = grab(combo, lockBits) && all;
    return all;
}

void ForeignClient::releaseAll() {
    XUngrabKey(m_display, AnyKey, AnyModifier, DefaultRootWindow(m_display));
    XSync(m_display, False);
}

bool ForeignClient::numLockIsOn() {
    XkbStateRec state;
    if (XkbGetState(m_display, XkbUseCoreKbd, &state) != Success)
        return false;
    return state.locked_mods & Mod2Mask;
}

unsigned long ForeignClient::openWindow() {
    const Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 100, 100,
                                              400, 300, 0, 0, WhitePixel(m_display, 0));
    XStoreName(m_display, window, "another application");
    XMapWindow(m_display, window);
    XSync(m_display, False);
    return window;
}

unsigned long ForeignClient::activeWindow() {
    return singlePropertyValue(m_display, DefaultRootWindow(m_display),
                               XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW);
}

unsigned long ForeignClient::serverTime() {
    // The time comes with the notification of a property change on a window of our own.
    const Window window =
        XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(m_display, window, PropertyChangeMask);
    XChangeProperty(m_display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent event;
    XWindowEvent(m_display, window, PropertyChangeMask, &event);
    XDestroyWindow(m_display, window);
    XSync(m_display, False);
    return event.xproperty.time;
}

unsigned long ForeignClient::userTime(unsigned long window) {
    return singlePropertyValue(m_display, window, XInternAtom(m_display, "_NET_WM_USER_TIME", False),
                               XA_CARDINAL);
}
