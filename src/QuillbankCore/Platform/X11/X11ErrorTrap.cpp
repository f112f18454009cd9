#include "X11ErrorTrap.h"

#include <X11/Xlib.h>

namespace {

X11ErrorTrap* innermostTrap = nullptr;
// The handler that was in place before the outermost trap, for errors no trap watches.
XErrorHandler handlerBeforeTraps = nullptr;

int trapHandler(Display* display, XErrorEvent* error) {
    if (X11ErrorTrap::record(display, error->error_code))
        return 0;
    if (handlerBeforeTraps)
        return handlerBeforeTraps(display, error);
    return 0;
}

} // namespace

X11ErrorTrap::X11ErrorTrap(_XDisplay* display)
    : m_display(display)
    , m_outer(innermostTrap) {
    XSync(m_display, False);
    const XErrorHandler previous = XSetErrorHandler(trapHandler);
    m_previousHandler = reinterpret_cast<void (*)()>(previous);
    if (!m_outer)
        handlerBeforeTraps = previous;
    innermostTrap = this;
}

X11ErrorTrap::~X11ErrorTrap() {
    XSync(m_display, False);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(m_previousHandler));
    innermostTrap = m_outer;
    if (!m_outer)
        handlerBeforeTraps = nullptr;
}

bool X11ErrorTrap::failed() {
    return errorCode() != 0;
}

int X11ErrorTrap::errorCode() {
    XSync(m_display, False);
    return m_errorCode;
}

bool X11ErrorTrap::record(_XDisplay* display, int errorCode) {
    for (X11ErrorTrap* trap = innermostTrap; trap; trap = trap->m_outer) {
        if (trap->m_display == display) {
            if (trap->m_errorCode == 0)
                trap->m_errorCode = errorCode;
            return true;
        }
    }
    return false;
}
