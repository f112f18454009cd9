#include "X11FloatingWindowHints.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>

namespace {

// Qt's Xlib display, which shares Qt's connection; none when the application is not on X11.
Display* applicationDisplay() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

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
    Display* display = applicationDisplay();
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
