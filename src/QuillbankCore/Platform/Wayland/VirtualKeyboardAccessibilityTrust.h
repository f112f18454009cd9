#pragma once

#include "Platform/AccessibilityTrust.h"

#include <memory>

class WaylandDeskConnection;

// Keys may be typed into other applications wherever the desk gave us a virtual keyboard.
class VirtualKeyboardAccessibilityTrust final : public AccessibilityTrust {
public:
    explicit VirtualKeyboardAccessibilityTrust(std::shared_ptr<WaylandDeskConnection> desk);

    bool isTrusted() override;

private:
    std::shared_ptr<WaylandDeskConnection> m_desk;
};
