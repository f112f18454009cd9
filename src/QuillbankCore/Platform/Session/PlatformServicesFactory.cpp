#include "PlatformServicesFactory.h"

#include "Platform/Wayland/VirtualKeyboardAccessibilityTrust.h"
#include "Platform/Wayland/VirtualKeyboardPasteKeystrokeSender.h"
#include "Platform/Wayland/WaylandClipboardConnection.h"
#include "Platform/Wayland/WaylandClipboardReader.h"
#include "Platform/Wayland/WaylandDeskConnection.h"
#include "Platform/Wayland/WaylandPasteboard.h"
#include "Platform/Wayland/WaylandWorkspace.h"
#include "Platform/X11/QtPasteboard.h"
#include "Platform/X11/X11AccessibilityTrust.h"
#include "Platform/X11/X11GlobalHotkeyService.h"
#include "Platform/X11/X11Workspace.h"
#include "Platform/X11/XTestPasteKeystrokeSender.h"
#include "Platform/X11/XcbClipboardReader.h"

PlatformServices PlatformServicesFactory::forSession() {
    PlatformServices services;
    // On sway, KWin and the like, the X11 clipboard hears of a native window's copy only while an
    // X11 window has the keyboard; data control hears of them all. GNOME offers no data control
    // but hands every copy to Xwayland.
    if (auto connection = WaylandClipboardConnection::open()) {
        services.pasteboard = std::make_shared<WaylandPasteboard>(connection);
        services.clipboardReader = std::make_shared<WaylandClipboardReader>(connection);
    } else {
        services.pasteboard = std::make_shared<QtPasteboard>();
        services.clipboardReader = std::make_shared<XcbClipboardReader>();
    }
    services.workspace = std::make_shared<X11Workspace>();
    services.hotkeyService = std::make_unique<X11GlobalHotkeyService>();
    services.pasteKeystrokeSender = std::make_shared<XTestPasteKeystrokeSender>();
    services.accessibilityTrust = std::make_shared<X11AccessibilityTrust>();
    // XTEST reaches only the windows of Xwayland; a virtual keyboard (wlroots desks) reaches
    // every window, and the toplevels' app ids tell which native window is in front.
    if (const auto desk = WaylandDeskConnection::open()) {
        if (desk->hasToplevels())
            services.workspace = std::make_shared<WaylandWorkspace>(desk, services.workspace);
        if (desk->hasVirtualKeyboard() && desk->keys()) {
            services.pasteKeystrokeSender =
                std::make_shared<VirtualKeyboardPasteKeystrokeSender>(desk);
            services.accessibilityTrust = std::make_shared<VirtualKeyboardAccessibilityTrust>(desk);
        }
    }
    return services;
}
