#pragma once

#include "Platform/AccessibilityTrust.h"

#include <memory>

class XlibDisplay;

// Synthesized keys reach other applications when the X display offers the XTEST extension. There
// is nothing to grant: false only without an X display or in a Wayland session, whose native
// applications never see keys synthesized through Xwayland.
class X11AccessibilityTrust final : public AccessibilityTrust {
public:
    X11AccessibilityTrust();
    ~X11AccessibilityTrust() override;

    bool isTrusted() override;

private:
    // Opened once: every paste asks.
    std::unique_ptr<XlibDisplay> m_display;
};
