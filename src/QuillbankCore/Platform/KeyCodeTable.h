#pragma once

#include <QByteArray>
#include <QString>
#include <Qt>
#include <QtGlobal>

#include <optional>
#include <span>

class QKeyEvent;

// Hot keys are stored as virtual key codes of the ANSI keyboard layout (9 is the key at the V
// position) and a modifier mask (command 0x100, shift 0x200, option 0x800, control 0x1000).
// This table maps them to X keysyms and Qt keys and back. On the desktop, command is Super
// (X Mod4, Qt's Meta), option is Alt (Mod1), control is Control and shift is Shift.
class KeyCodeTable final {
public:
    struct Entry {
        quint32 keyCode;
        // The key's unshifted symbol; for keypad keys the Num Lock one (KP_1, not KP_End).
        quint32 keysym;
        Qt::Key qtKey;
        // Whether Qt reports the key with Qt::KeypadModifier.
        bool keypad;
        // The X keyboard's name of the key's position ("AB04" for V), the same on every layout.
        const char* xkbName;
        // How the key is written when it types no character ("Return", "F5", "KP 1"); null
        // for keys named by the character the layout puts on them.
        const char* name;
    };

    static constexpr quint32 commandMask = 0x100;
    static constexpr quint32 shiftMask = 0x200;
    static constexpr quint32 optionMask = 0x800;
    static constexpr quint32 controlMask = 0x1000;
    static constexpr quint32 allModifiersMask = commandMask | shiftMask | optionMask | controlMask;

    KeyCodeTable() = delete;

    // Every key the table knows: letters, digits, punctuation, Return, Tab, Space, Delete
    // (backspace), Escape, the arrows, Home, End, Page Up, Page Down, Forward Delete,
    // Help (Insert), F1 to F20 and the keypad.
    static std::span<const Entry> entries();
    static const Entry* entryForKeyCode(quint32 keyCode);

    static std::optional<quint32> keysymForKeyCode(quint32 keyCode);
    // Letters are found by their upper-case keysym too, which is what a key gives with Shift,
    // and keypad keys by the keysyms they give with Num Lock off (KP_End is keypad 1).
    static std::optional<quint32> keyCodeForKeysym(quint32 keysym);
    static std::optional<Qt::Key> qtKeyForKeyCode(quint32 keyCode);
    // `keypad`: the key came with Qt::KeypadModifier; keypad keys are told from the main-row
    // keys with the same Qt key (keypad minus from the minus key) only by it.
    static std::optional<quint32> keyCodeForQtKey(int qtKey, bool keypad = false);

    // The key of a key event, by its physical key: `keyName` is the X keyboard's name of the
    // key's position (see xkbKeyNameForKeyCode()), which decides when the table has it. Else
    // `unshiftedKeysym`, what the event's native scan code gives without Shift (none when the
    // layout cannot tell), so Shift+1 is the key of "1"; then the event's own keysym, then its Qt
    // key; a shifted symbol is then taken back to its key as on a US keyboard.
    static std::optional<quint32> keyCodeForKeyEvent(const QKeyEvent& event,
                                                     std::optional<quint32> unshiftedKeysym,
                                                     const QByteArray& keyName = {});

    // The X keyboard's name of a key's position ("AB04" for 9, "FK13" for F13): stored key codes
    // are positions, found on any layout by this name. Empty for a code the table lacks.
    static QByteArray xkbKeyNameForKeyCode(quint32 keyCode);
    static std::optional<quint32> keyCodeForXkbKeyName(const QByteArray& name);

    // The character a keysym types ("a" for XK_a, "\r" for Return, "1" for KP_1), and for a
    // dead key the accent it stands for; empty for keys that type none (arrows, function keys).
    static QString textForKeysym(quint32 keysym);

    // Bits of the mask other than the four modifiers are ignored, and so are Qt's and X's other
    // modifiers (Caps Lock, Num Lock, keypad).
    static Qt::KeyboardModifiers qtModifiers(quint32 carbonModifiers);
    static quint32 carbonModifiers(Qt::KeyboardModifiers modifiers);
    static quint32 xModifierMask(quint32 carbonModifiers);
    static quint32 carbonModifiersFromXMask(quint32 xModifierMask);
};
