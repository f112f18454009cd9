#pragma once

// The shortcuts that make a window paste. Most windows paste the clipboard on Ctrl+V; terminals
// leave Ctrl+V to the program running in them (a shell takes it as "insert the next key
// literally") and paste on Ctrl+Shift+V, or, for some, paste the primary selection on Shift+Insert.
enum class PasteKeystroke {
    controlV,
    controlShiftV,
    shiftInsert,
};

// Sends a paste shortcut to whichever window has the keyboard focus.
class PasteKeystrokeSender {
public:
    virtual ~PasteKeystrokeSender() = default;

    // One press and release of the shortcut, received without any other modifier.
    virtual void sendPasteKeystroke(PasteKeystroke keystroke) = 0;
};
