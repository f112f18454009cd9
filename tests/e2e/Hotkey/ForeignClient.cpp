#include "ForeignClient.h"

#include "Platform/KeyCodeTable.h"
#include "Platform/X11/X11ErrorTrap.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdexcept>

namespace {

// The one 32-bit value of `window`'s property `name` of `type`; 0 when it has none of that form.
unsigned long singleValue(Display* display, Window window, const char* name, Atom type) {
    const Atom property = XInternAtom(display, name, False);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format,
                           &count, &remaining, &data) == Success &&
        data && count == 1 && format == 32)
        value = *reinterpret_cast<const unsigned long*>(data);
    if (data)
        XFree(data);
    return value;
}

} // namespace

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
    return singleValue(m_display, DefaultRootWindow(m_display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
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
    return singleValue(m_display, window, "_NET_WM_USER_TIME", XA_CARDINAL);
}
