#pragma once

#include <memory>

class AccessibilityTrust;
class ClipboardReader;
class GlobalHotkeyService;
class Pasteboard;
class PasteKeystrokeSender;
class Workspace;

// The desktop's services as the session offers them, each behind its interface: what the rest of
// the program is built on, without knowing which display protocol serves it.
struct PlatformServices {
    // The clipboard for the main thread (our writes, the change count) and for the capture's
    // reads of other programs' content.
    std::shared_ptr<Pasteboard> pasteboard;
    std::shared_ptr<ClipboardReader> clipboardReader;
    std::shared_ptr<Workspace> workspace;
    std::unique_ptr<GlobalHotkeyService> hotkeyService;
    std::shared_ptr<PasteKeystrokeSender> pasteKeystrokeSender;
    std::shared_ptr<AccessibilityTrust> accessibilityTrust;
};
