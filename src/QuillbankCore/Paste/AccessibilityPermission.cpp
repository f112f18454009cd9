#include "AccessibilityPermission.h"

#include "Platform/X11/X11AccessibilityTrust.h"

bool AccessibilityPermission::isTrusted() {
    return X11AccessibilityTrust().isTrusted();
}

void AccessibilityPermission::openSettings() {}
