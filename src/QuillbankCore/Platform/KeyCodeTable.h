#pragma once

#include <Qt>
#include <QtGlobal>

#include <optional>
#include <span>

// Hot keys are stored as virtual key codes of the ANSI keyboard layout (9 is the key at the V
// position) and a modifier mask (command 0x100, shift 0x200, option 0x800, control 0x1000).
// This table maps them to X keysyms and Qt keys and back. On the desktop, command is Super
// (X Mod4, Qt's Meta), option is Alt (Mod1), control is Control and shift is Shift.
class KeyCodeTable final {
public:
    struct Entry {
        quint32 keyCode;
        quint32 keysym;
        Qt::Key qtKey;
    };

    static constexpr quint32 commandMask = 0x100;
    static constexpr quint32 shiftMask = 0x200;
    static constexpr quint32 optionMask = 0x800;
    static constexpr quint32 controlMask = 0x1000;

    KeyCodeTable() = delete;

    // Every key the table knows: letters, digits, punctuation, Return, Tab, Space, Delete
    // (backspace), Escape, the arrows, F1 to F12 and keypad Enter.
    static std::span<const Entry> entries();

    static std::optional<quint32> keysymForKeyCode(quint32 keyCode);
    // Letters are found by their upper-case keysym too, which is what a key gives with Shift.
    static std::optional<quint32> keyCodeForKeysym(quint32 keysym);
    static std::optional<Qt::Key> qtKeyForKeyCode(quint32 keyCode);
    static std::optional<quint32> keyCodeForQtKey(int qtKey);

    // Bits of the mask other than the four modifiers are ignored, and so are Qt's and X's other
    // modifiers (Caps Lock, Num Lock, keypad).
    static Qt::KeyboardModifiers qtModifiers(quint32 carbonModifiers);
    static quint32 carbonModifiers(Qt::KeyboardModifiers modifiers);
    static quint32 xModifierMask(quint32 carbonModifiers);
    static quint32 carbonModifiersFromXMask(quint32 xModifierMask);
};
