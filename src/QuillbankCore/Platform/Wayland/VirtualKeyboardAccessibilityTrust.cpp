#include "VirtualKeyboardAccessibilityTrust.h"

#include "WaylandDeskConnection.h"

VirtualKeyboardAccessibilityTrust::VirtualKeyboardAccessibilityTrust(
    std::shared_ptr<WaylandDeskConnection> desk)
    : m_desk(std::move(desk)) {}

bool VirtualKeyboardAccessibilityTrust::isTrusted() {
    return m_desk->hasVirtualKeyboard() && m_desk->keys().has_value();
}
