#pragma once

#include "Platform/AccessibilityTrust.h"
#include "Platform/ClipboardReader.h"
#include "Platform/GlobalHotkeyService.h"
#include "Platform/Pasteboard.h"
#include "Platform/PasteKeystrokeSender.h"
#include "Platform/Workspace.h"

#include <memory>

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
