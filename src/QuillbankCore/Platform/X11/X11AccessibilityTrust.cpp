#include "X11AccessibilityTrust.h"

#include <QtGlobal>

#include "XlibDisplay.h"

X11AccessibilityTrust::X11AccessibilityTrust()
    : m_display(XlibDisplay::open()) {}

X11AccessibilityTrust::~X11AccessibilityTrust() = default;

bool X11AccessibilityTrust::isTrusted() {
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    return m_display && m_display->hasXTest();
}
