#include "X11Session.h"

#include <X11/Xlib.h>

QString X11Session::unavailableReason() {
    const QByteArray name = qgetenv("DISPLAY");
    if (name.isEmpty())
        return QStringLiteral("DISPLAY is not set");
    Display* display = XOpenDisplay(name.constData());
    if (!display)
        return QStringLiteral("the X display %1 cannot be opened").arg(QString::fromLocal8Bit(name));
    XCloseDisplay(display);
    return {};
}
