#pragma once

// Whether the program may synthesize the paste keystroke, and the settings page that grants it.
class AccessibilityPermission final {
public:
    AccessibilityPermission() = delete;

    // True when the X display offers the XTEST extension.
    static bool isTrusted();
    // The desktop has no settings page that grants synthesized keys: nothing to open.
    static void openSettings();
};
