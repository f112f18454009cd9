#include "X11FloatingWindowHints.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

// Xlib defines Expose as a macro; take Qt's event types before it comes in.
namespace {
constexpr QEvent::Type exposeEvent = QEvent::Expose;
constexpr QEvent::Type hideEvent = QEvent::Hide;
} // namespace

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
// The source indication of a request made for the user, as a pager makes it.
constexpr long pagerSource = 2;

} // namespace

std::unique_ptr<FloatingWindowHints> FloatingWindowHints::makeDefault() {
    return std::make_unique<X11FloatingWindowHints>();
}

X11FloatingWindowHints::X11FloatingWindowHints() = default;
X11FloatingWindowHints::~X11FloatingWindowHints() = default;

void X11FloatingWindowHints::prepare(QWindow* window) {
    Display* display = applicationDisplay();
    if (!display || !window || window->isVisible())
        return;
    const Window id = Window(window->winId());
    const unsigned long desktop = allDesktops;
    XChangeProperty(display, id, atom(display, "_NET_WM_DESKTOP"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&desktop), 1);
    // Window managers drop both properties when a window is withdrawn, so they are set before
    // every map; Qt adds the states of its own window flags when it maps the window.
    const std::array<Atom, 3> states = {atom(display, "_NET_WM_STATE_STICKY"),
                                        atom(display, "_NET_WM_STATE_SKIP_TASKBAR"),
                                        atom(display, "_NET_WM_STATE_SKIP_PAGER")};
    XChangeProperty(display, id, atom(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));
    XFlush(display);
}

void X11FloatingWindowHints::activate(QWindow* window) {
    if (!applicationDisplay() || !window)
        return;
    // The window manager acts only on a window it manages, that is once it is mapped.
    if (window->isExposed())
        requestActivation(window);
    else
        window->installEventFilter(this);
}

bool X11FloatingWindowHints::eventFilter(QObject* watched, QEvent* event) {
    auto* window = qobject_cast<QWindow*>(watched);
    if (window && event->type() == exposeEvent && window->isExposed()) {
        window->removeEventFilter(this);
        requestActivation(window);
    } else if (window && event->type() == hideEvent) {
        window->removeEventFilter(this);
    }
    return false;
}

void X11FloatingWindowHints::requestActivation(QWindow* window) {
    Display* display = applicationDisplay();
    if (!display || !window->isVisible())
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window->winId());
    event.xclient.message_type = atom(display, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = pagerSource;
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = None;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}
