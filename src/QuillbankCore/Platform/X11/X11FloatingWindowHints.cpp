#include "X11FloatingWindowHints.h"

#include "Platform/X11/QtX11Display.h"

#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>

namespace {

Atom atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

// _NET_WM_DESKTOP's value for "every desktop".
constexpr unsigned long allDesktops = 0xFFFFFFFF;

} // namespace

std::unique_ptr<FloatingWindowHints> FloatingWindowHints::makeDefault() {
    return std::make_unique<X11FloatingWindowHints>();
}

void X11FloatingWindowHints::prepare(QWindow* window) {
    Display* display = qtX11Display();
    if (!display || !window || window->isVisible())
        return;
    const Window id = Window(window->winId());
    const unsigned long desktop = allDesktops;
    XChangeProperty(display, id, atom(display, "_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&desktop), 1);
    // Window managers drop both properties when a window is withdrawn, so they are set before
    // every map; Qt adds the states of its own window flags when it maps the window.
    const std::array<Atom, 3> states = {atom(display, "_NET_WM_STATE_STICKY"),
                                        atom(display, "_NET_WM_STATE_SKIP_TASKBAR"),
                                        atom(display, "_NET_WM_STATE_SKIP_PAGER")};
    XChangeProperty(display, id, atom(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));
    XFlush(display);
}
