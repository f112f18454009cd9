#pragma once

#include <QtGlobal>

// A global hot key: a virtual key code and a modifier mask (command 0x100, shift 0x200,
// option 0x800, control 0x1000, or-ed). A default-constructed combination is the default hot key,
// the key at the V position with command and shift.
struct HotkeyCombo {
    quint32 keyCode = 9;
    quint32 carbonModifiers = 0x300;

    friend bool operator==(const HotkeyCombo&, const HotkeyCombo&) = default;
};
