#pragma once

#include <X11/Xlib.h>

// Catches the X errors of the requests made on one display while it lives, in place of Xlib's
// default handler, which ends the process. A window can vanish between two requests at any time,
// so every request about another client's window runs inside one. Main thread only; traps nest.
class XlibErrorTrap final {
public:
    explicit XlibErrorTrap(Display* display);
    ~XlibErrorTrap();

    XlibErrorTrap(const XlibErrorTrap&) = delete;
    XlibErrorTrap& operator=(const XlibErrorTrap&) = delete;

    // Waits for the server to answer every request made so far; true when one of them failed.
    bool failed();

private:
    static int handle(Display* display, XErrorEvent* event);

    Display* m_display;
    int (*m_previousHandler)(Display*, XErrorEvent*);
    XlibErrorTrap* m_outer;
    bool m_failed = false;
};
