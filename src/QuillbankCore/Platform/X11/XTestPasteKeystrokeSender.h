#pragma once

#include "Platform/PasteKeystrokeSender.h"

#include <memory>

class XlibDisplay;

// Ctrl+V through the XTEST extension: Control_L down, v down, v up, Control_L up. Modifier keys
// that are still held (the user may keep Shift down from Shift+Return) are released first, so
// that the focused window sees Ctrl+V and not Ctrl+Shift+V; they are not pressed again after.
// Without an X display, or without a key for v, nothing is sent.
class XTestPasteKeystrokeSender final : public PasteKeystrokeSender {
public:
    XTestPasteKeystrokeSender();
    ~XTestPasteKeystrokeSender() override;

    void sendPasteKeystroke() override;

private:
    std::unique_ptr<XlibDisplay> m_display;
};
