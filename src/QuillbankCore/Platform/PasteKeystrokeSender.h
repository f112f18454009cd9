#pragma once

// Sends the paste shortcut (Ctrl+V) to whichever window has the keyboard focus.
class PasteKeystrokeSender {
public:
    virtual ~PasteKeystrokeSender() = default;

    // One press and release of the shortcut, received without any other modifier.
    virtual void sendPasteKeystroke() = 0;
};
