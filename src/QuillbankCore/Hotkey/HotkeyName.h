#pragma once

#include "Platform/HotkeyCombo.h"

#include <QString>

class KeyboardLayout;

// A combination as Linux desktops write it: "Super+Shift+V", "Ctrl+F5", "Alt+Page Up". The
// modifiers come in one order, Super, Ctrl, Alt, Shift; a key that types a character is written
// with the character the layout puts at its position, upper-cased ("Ctrl+Ç" on a Brazilian
// keyboard, "Ctrl+´" for its dead acute key), every other key by its name.
class HotkeyName final {
public:
    HotkeyName() = delete;

    // Empty for a key code that names no key. Without a layout, or where it has nothing at the
    // key's position, the key is written as on a US keyboard.
    static QString of(const HotkeyCombo& combo, const KeyboardLayout* layout);
    static QString keyName(quint32 keyCode, const KeyboardLayout* layout);
    // "Ctrl+Alt+" for control and option, "Super+Shift+" for command and shift; other bits of the
    // mask are ignored.
    static QString modifierPrefix(quint32 carbonModifiers);
};
