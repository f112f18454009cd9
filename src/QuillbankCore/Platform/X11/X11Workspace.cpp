#include "X11Workspace.h"

#include <QDesktopServices>

#include "X11ErrorTrap.h"
#include "XlibDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

// The helpers below make requests that have replies, so a failure (a window gone meanwhile) shows
// in what they return. They leave the error itself to a trap the caller holds: one trap for a
// whole lookup costs two round trips to the X server instead of two per request, and the lookup
// of the window in front is part of every showing of the panel.

// The window named by a WINDOW property of `window`, or none (also when `window` is gone).
std::optional<Window> windowProperty(XlibDisplay& display, Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* value = nullptr;
    const int status = XGetWindowProperty(display.get(), window, display.atom(name), 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &remaining, &value);
    std::optional<Window> result;
    if (status == Success && type == XA_WINDOW && format == 32 && count == 1)
        result = *reinterpret_cast<Window*>(value);
    if (value)
        XFree(value);
    return result;
}

// An EWMH window manager runs when the root names a check window that names itself.
bool windowManagerRuns(XlibDisplay& display) {
    const auto check = windowProperty(display, display.rootWindow(), "_NET_SUPPORTING_WM_CHECK");
    return check && *check != None &&
           windowProperty(display, *check, "_NET_SUPPORTING_WM_CHECK") == check;
}

// Both parts of WM_CLASS; none when the window has none (or is gone).
std::optional<Workspace::WindowClass> classHint(XlibDisplay& display, Window window) {
    XClassHint hint{};
    std::optional<Workspace::WindowClass> result;
    if (XGetClassHint(display.get(), window, &hint) && hint.res_class)
        result = Workspace::WindowClass{QString::fromUtf8(hint.res_name ? hint.res_name : ""),
                                        QString::fromUtf8(hint.res_class)};
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return result;
}

// The class part of WM_CLASS; none when the window has none (or is gone).
std::optional<QString> classNameOf(XlibDisplay& display, Window window) {
    if (const auto hint = classHint(display, window))
        return hint->className;
    return std::nullopt;
}

// The focus window of the keyboard, raised to the first ancestor that carries WM_CLASS: clients
// often focus an inner window of their top-level one.
std::optional<Window> focusedTopLevel(XlibDisplay& display) {
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(display.get(), &focus, &revertTo);
    const Window root = display.rootWindow();
    for (Window window = focus; window != None && window != PointerRoot && window != root;) {
        if (classNameOf(display, window))
            return window;
        Window rootReturn = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (!XQueryTree(display.get(), window, &rootReturn, &parent, &children, &childCount))
            return std::nullopt;
        if (children)
            XFree(children);
        window = parent;
    }
    if (focus != None && focus != PointerRoot && focus != root)
        return focus;
    return std::nullopt;
}

} // namespace

X11Workspace::X11Workspace()
    : m_display(XlibDisplay::open()) {}

X11Workspace::~X11Workspace() = default;

std::optional<RunningApplication> X11Workspace::frontmostApplication() {
    if (!m_display)
        return std::nullopt;
    X11ErrorTrap trap(m_display->get());
    std::optional<Window> window =
        windowProperty(*m_display, m_display->rootWindow(), "_NET_ACTIVE_WINDOW");
    if (!window)
        window = focusedTopLevel(*m_display);
    if (!window || *window == None)
        return std::nullopt;
    return RunningApplication{*window, classNameOf(*m_display, *window)};
}

std::optional<Workspace::WindowClass> X11Workspace::windowClass(quint64 window) {
    if (!m_display || window == 0)
        return std::nullopt;
    X11ErrorTrap trap(m_display->get());
    return classHint(*m_display, Window(window));
}

void X11Workspace::activate(const RunningApplication& application) {
    if (!m_display || application.window == 0)
        return;
    Display* display = m_display->get();
    const Window window = application.window;
    const Time time = m_display->serverTime();
    X11ErrorTrap trap(display);
    if (windowManagerRuns(*m_display)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = m_display->atom("_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // source indication: a pager, which acts for the user
        event.xclient.data.l[1] = long(time);
        event.xclient.data.l[2] = None;
        XSendEvent(display, m_display->rootWindow(), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, time);
    }
    XFlush(display);
}

void X11Workspace::openURL(const QUrl& url) {
    QDesktopServices::openUrl(url);
}
