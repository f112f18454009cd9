#include "XlibErrorTrap.h"

namespace {

// The innermost trap; its handler is the one Xlib calls.
XlibErrorTrap* innermostTrap = nullptr;

} // namespace

XlibErrorTrap::XlibErrorTrap(Display* display)
    : m_display(display)
    , m_outer(innermostTrap) {
    // Errors of requests made before the trap belong to whoever made them.
    XSync(m_display, False);
    m_previousHandler = XSetErrorHandler(&XlibErrorTrap::handle);
    innermostTrap = this;
}

XlibErrorTrap::~XlibErrorTrap() {
    XSync(m_display, False);
    innermostTrap = m_outer;
    XSetErrorHandler(m_previousHandler);
}

bool XlibErrorTrap::failed() {
    XSync(m_display, False);
    return m_failed;
}

int XlibErrorTrap::handle(Display* display, XErrorEvent* event) {
    for (XlibErrorTrap* trap = innermostTrap; trap; trap = trap->m_outer) {
        if (trap->m_display == display) {
            trap->m_failed = true;
            return 0;
        }
    }
    // Another connection's error: whoever handled errors before us decides.
    XlibErrorTrap* outermost = innermostTrap;
    while (outermost && outermost->m_outer)
        outermost = outermost->m_outer;
    if (outermost && outermost->m_previousHandler)
        return outermost->m_previousHandler(display, event);
    return 0;
}
