#include "PlatformServicesFactory.h"

#include "Platform/Wayland/WaylandClipboardConnection.h"
#include "Platform/Wayland/WaylandClipboardReader.h"
#include "Platform/Wayland/WaylandPasteboard.h"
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
    return services;
}
