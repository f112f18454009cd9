#pragma once

#include "Platform/PasteKeystrokeSender.h"

#include <memory>

class XlibDisplay;

// The paste shortcut through the XTEST extension: its modifiers down (Control_L, Shift_L), the key
// (the key at the V position, or Insert) down and up, the modifiers up. Modifier keys that are
// still held (the user may keep Shift down from Shift+Return) are released first, so that the
// focused window sees exactly the shortcut; they are not pressed again after. Without an X
// display, or without a key for one of the keys, nothing is sent.
class XTestPasteKeystrokeSender final : public PasteKeystrokeSender {
public:
    XTestPasteKeystrokeSender();
    ~XTestPasteKeystrokeSender() override;

    void sendPasteKeystroke(PasteKeystroke keystroke) override;

private:
    std::unique_ptr<XlibDisplay> m_display;
};
