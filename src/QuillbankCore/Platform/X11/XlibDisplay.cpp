#include "XlibDisplay.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

std::unique_ptr<XlibDisplay> XlibDisplay::open() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    return std::unique_ptr<XlibDisplay>(new XlibDisplay(display));
}

XlibDisplay::XlibDisplay(Display* display)
    : m_display(display) {}

XlibDisplay::~XlibDisplay() {
    if (m_timeWindow)
        XDestroyWindow(m_display, m_timeWindow);
    XCloseDisplay(m_display);
}

Window XlibDisplay::rootWindow() const {
    return DefaultRootWindow(m_display);
}

Atom XlibDisplay::atom(const char* name) const {
    return XInternAtom(m_display, name, False);
}

bool XlibDisplay::hasXTest() const {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor);
}

Time XlibDisplay::serverTime() {
    // An empty append to a property of a window of our own: the server stamps the notification
    // that it sends back with its current time.
    if (!m_timeWindow) {
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        m_timeWindow = XCreateWindow(m_display, rootWindow(), -1, -1, 1, 1, 0, CopyFromParent,
                                     InputOnly, CopyFromParent, CWEventMask, &attributes);
    }
    const Atom property = atom("_QUILLBANK_TIMESTAMP");
    XChangeProperty(m_display, m_timeWindow, property, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent event;
    do {
        XWindowEvent(m_display, m_timeWindow, PropertyChangeMask, &event);
    } while (event.xproperty.atom != property);
    return event.xproperty.time;
}
