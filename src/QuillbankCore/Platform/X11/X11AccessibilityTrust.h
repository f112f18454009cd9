#pragma once

#include "Platform/AccessibilityTrust.h"

// Synthesized keys reach other applications when the X display offers the XTEST extension. There
// is nothing to grant: false only without an X display or in a Wayland session, whose native
// applications never see keys synthesized through Xwayland.
class X11AccessibilityTrust final : public AccessibilityTrust {
public:
    bool isTrusted() override;
};
