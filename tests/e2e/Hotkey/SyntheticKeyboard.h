#pragma once

#include <QtGlobal>

struct _XDisplay;

// Presses keys as the user would, through XTest on a connection of its own.
class SyntheticKeyboard final {
public:
    SyntheticKeyboard();
    ~SyntheticKeyboard();
    SyntheticKeyboard(const SyntheticKeyboard&) = delete;
    SyntheticKeyboard& operator=(const SyntheticKeyboard&) = delete;

    // The X keycode of a virtual key code on this server's keyboard; 0 when it has none.
    int keycode(quint32 keyCode) const;
    // Holds the modifiers of the mask (command 0x100, shift 0x200, option 0x800, control
    // 0x1000), presses and releases the key, then lets the modifiers go.
    void press(int keycode, quint32 mask);

private:
    _XDisplay* m_display;
};
