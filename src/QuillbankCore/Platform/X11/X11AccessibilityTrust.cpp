#include "X11AccessibilityTrust.h"

#include <QtGlobal>

#include "XlibDisplay.h"

#include <X11/extensions/XTest.h>

bool X11AccessibilityTrust::isTrusted() {
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    const auto display = XlibDisplay::open();
    if (!display)
        return false;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XTestQueryExtension(display->get(), &eventBase, &errorBase, &major, &minor);
}
