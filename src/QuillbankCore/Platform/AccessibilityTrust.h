#pragma once

// Whether the program may synthesize key presses into other applications.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;

    virtual bool isTrusted() = 0;
};
