#pragma once

#include <X11/Xlib.h>

#include <memory>

// One Xlib connection of our own to the X display named by $DISPLAY, closed with the object.
// Kept apart from Qt's connection so that our requests and their errors never mix with Qt's.
// Main thread only.
class XlibDisplay final {
public:
    // None when no X display can be opened (no $DISPLAY, a Wayland session without Xwayland).
    static std::unique_ptr<XlibDisplay> open();
    ~XlibDisplay();

    XlibDisplay(const XlibDisplay&) = delete;
    XlibDisplay& operator=(const XlibDisplay&) = delete;

    Display* get() const { return m_display; }
    Window rootWindow() const;
    Atom atom(const char* name) const;
    // Whether the server offers XTEST, through which keys are synthesized.
    bool hasXTest() const;
    // The server's current time, for requests that the window manager orders by time.
    Time serverTime();

private:
    explicit XlibDisplay(Display* display);

    Display* m_display;
    Window m_timeWindow = 0;
};
