#include "KeyCodeTable.h"

#include <QKeyEvent>

#include <array>

namespace {

// X modifier bits (X.h): ShiftMask, ControlMask, Mod1Mask, Mod4Mask.
constexpr quint32 xShift = 1u << 0;
constexpr quint32 xControl = 1u << 2;
constexpr quint32 xMod1 = 1u << 3;
constexpr quint32 xMod4 = 1u << 6;

// Virtual key code, X keysym (the unshifted symbol on a US keyboard), Qt key, whether Qt marks it
// as keypad, the XKB name of its position, its name when it types no character.
constexpr std::array<KeyCodeTable::Entry, 100> table = {{
    {0, 0x61, Qt::Key_A, false, "AC01", nullptr},             // A
    {1, 0x73, Qt::Key_S, false, "AC02", nullptr},             // S
    {2, 0x64, Qt::Key_D, false, "AC03", nullptr},             // D
    {3, 0x66, Qt::Key_F, false, "AC04", nullptr},             // F
    {4, 0x68, Qt::Key_H, false, "AC06", nullptr},             // H
    {5, 0x67, Qt::Key_G, false, "AC05", nullptr},             // G
    {6, 0x7a, Qt::Key_Z, false, "AB01", nullptr},             // Z
    {7, 0x78, Qt::Key_X, false, "AB02", nullptr},             // X
    {8, 0x63, Qt::Key_C, false, "AB03", nullptr},             // C
    {9, 0x76, Qt::Key_V, false, "AB04", nullptr},             // V
    {11, 0x62, Qt::Key_B, false, "AB05", nullptr},            // B
    {12, 0x71, Qt::Key_Q, false, "AD01", nullptr},            // Q
    {13, 0x77, Qt::Key_W, false, "AD02", nullptr},            // W
    {14, 0x65, Qt::Key_E, false, "AD03", nullptr},            // E
    {15, 0x72, Qt::Key_R, false, "AD04", nullptr},            // R
    {16, 0x79, Qt::Key_Y, false, "AD06", nullptr},            // Y
    {17, 0x74, Qt::Key_T, false, "AD05", nullptr},            // T
    {18, 0x31, Qt::Key_1, false, "AE01", nullptr},            // 1
    {19, 0x32, Qt::Key_2, false, "AE02", nullptr},            // 2
    {20, 0x33, Qt::Key_3, false, "AE03", nullptr},            // 3
    {21, 0x34, Qt::Key_4, false, "AE04", nullptr},            // 4
    {22, 0x36, Qt::Key_6, false, "AE06", nullptr},            // 6
    {23, 0x35, Qt::Key_5, false, "AE05", nullptr},            // 5
    {24, 0x3d, Qt::Key_Equal, false, "AE12", nullptr},        // =
    {25, 0x39, Qt::Key_9, false, "AE09", nullptr},            // 9
    {26, 0x37, Qt::Key_7, false, "AE07", nullptr},            // 7
    {27, 0x2d, Qt::Key_Minus, false, "AE11", nullptr},        // -
    {28, 0x38, Qt::Key_8, false, "AE08", nullptr},            // 8
    {29, 0x30, Qt::Key_0, false, "AE10", nullptr},            // 0
    {30, 0x5d, Qt::Key_BracketRight, false, "AD12", nullptr}, // ]
    {31, 0x6f, Qt::Key_O, false, "AD09", nullptr},            // O
    {32, 0x75, Qt::Key_U, false, "AD07", nullptr},            // U
    {33, 0x5b, Qt::Key_BracketLeft, false, "AD11", nullptr},  // [
    {34, 0x69, Qt::Key_I, false, "AD08", nullptr},            // I
    {35, 0x70, Qt::Key_P, false, "AD10", nullptr},            // P
    {36, 0xff0d, Qt::Key_Return, false, "RTRN", "Return"},     // Return
    {37, 0x6c, Qt::Key_L, false, "AC09", nullptr},            // L
    {38, 0x6a, Qt::Key_J, false, "AC07", nullptr},            // J
    {39, 0x27, Qt::Key_Apostrophe, false, "AC11", nullptr},   // '
    {40, 0x6b, Qt::Key_K, false, "AC08", nullptr},            // K
    {41, 0x3b, Qt::Key_Semicolon, false, "AC10", nullptr},    // ;
    {42, 0x5c, Qt::Key_Backslash, false, "BKSL", nullptr},    // backslash
    {43, 0x2c, Qt::Key_Comma, false, "AB08", nullptr},        // ,
    {44, 0x2f, Qt::Key_Slash, false, "AB10", nullptr},        // /
    {45, 0x6e, Qt::Key_N, false, "AB06", nullptr},            // N
    {46, 0x6d, Qt::Key_M, false, "AB07", nullptr},            // M
    {47, 0x2e, Qt::Key_Period, false, "AB09", nullptr},       // .
    {48, 0xff09, Qt::Key_Tab, false, "TAB", "Tab"},        // Tab
    {49, 0x20, Qt::Key_Space, false, "SPCE", "Space"},        // Space
    {50, 0x60, Qt::Key_QuoteLeft, false, "TLDE", nullptr},    // `
    {51, 0xff08, Qt::Key_Backspace, false, "BKSP", "Backspace"},  // Delete (backspace)
    {53, 0xff1b, Qt::Key_Escape, false, "ESC", "Escape"},     // Escape
    {64, 0xffce, Qt::Key_F17, false, "FK17", "F17"},        // F17
    {65, 0xffae, Qt::Key_Period, true, "KPDL", "KP ."},      // keypad .
    {67, 0xffaa, Qt::Key_Asterisk, true, "KPMU", "KP *"},    // keypad *
    {69, 0xffab, Qt::Key_Plus, true, "KPAD", "KP +"},        // keypad +
    {71, 0xff7f, Qt::Key_NumLock, false, "NMLK", "Num Lock"},    // keypad Clear (Num Lock)
    {75, 0xffaf, Qt::Key_Slash, true, "KPDV", "KP /"},       // keypad /
    {76, 0xff8d, Qt::Key_Enter, true, "KPEN", "KP Enter"},       // keypad Enter
    {78, 0xffad, Qt::Key_Minus, true, "KPSU", "KP -"},       // keypad -
    {79, 0xffcf, Qt::Key_F18, false, "FK18", "F18"},        // F18
    {80, 0xffd0, Qt::Key_F19, false, "FK19", "F19"},        // F19
    {81, 0xffbd, Qt::Key_Equal, true, "KPEQ", "KP ="},       // keypad =
    {82, 0xffb0, Qt::Key_0, true, "KP0", "KP 0"},           // keypad 0
    {83, 0xffb1, Qt::Key_1, true, "KP1", "KP 1"},           // keypad 1
    {84, 0xffb2, Qt::Key_2, true, "KP2", "KP 2"},           // keypad 2
    {85, 0xffb3, Qt::Key_3, true, "KP3", "KP 3"},           // keypad 3
    {86, 0xffb4, Qt::Key_4, true, "KP4", "KP 4"},           // keypad 4
    {87, 0xffb5, Qt::Key_5, true, "KP5", "KP 5"},           // keypad 5
    {88, 0xffb6, Qt::Key_6, true, "KP6", "KP 6"},           // keypad 6
    {89, 0xffb7, Qt::Key_7, true, "KP7", "KP 7"},           // keypad 7
    {90, 0xffd1, Qt::Key_F20, false, "FK20", "F20"},        // F20
    {91, 0xffb8, Qt::Key_8, true, "KP8", "KP 8"},           // keypad 8
    {92, 0xffb9, Qt::Key_9, true, "KP9", "KP 9"},           // keypad 9
    {96, 0xffc2, Qt::Key_F5, false, "FK05", "F5"},         // F5
    {97, 0xffc3, Qt::Key_F6, false, "FK06", "F6"},         // F6
    {98, 0xffc4, Qt::Key_F7, false, "FK07", "F7"},         // F7
    {99, 0xffc0, Qt::Key_F3, false, "FK03", "F3"},         // F3
    {100, 0xffc5, Qt::Key_F8, false, "FK08", "F8"},        // F8
    {101, 0xffc6, Qt::Key_F9, false, "FK09", "F9"},        // F9
    {103, 0xffc8, Qt::Key_F11, false, "FK11", "F11"},       // F11
    {105, 0xffca, Qt::Key_F13, false, "FK13", "F13"},       // F13
    {106, 0xffcd, Qt::Key_F16, false, "FK16", "F16"},       // F16
    {107, 0xffcb, Qt::Key_F14, false, "FK14", "F14"},       // F14
    {109, 0xffc7, Qt::Key_F10, false, "FK10", "F10"},       // F10
    {111, 0xffc9, Qt::Key_F12, false, "FK12", "F12"},       // F12
    {113, 0xffcc, Qt::Key_F15, false, "FK15", "F15"},       // F15
    {114, 0xff63, Qt::Key_Insert, false, "INS", "Insert"},    // Help (Insert)
    {115, 0xff50, Qt::Key_Home, false, "HOME", "Home"},      // Home
    {116, 0xff55, Qt::Key_PageUp, false, "PGUP", "Page Up"},    // Page Up
    {117, 0xffff, Qt::Key_Delete, false, "DELE", "Delete"},    // Forward Delete
    {118, 0xffc1, Qt::Key_F4, false, "FK04", "F4"},        // F4
    {119, 0xff57, Qt::Key_End, false, "END", "End"},       // End
    {120, 0xffbf, Qt::Key_F2, false, "FK02", "F2"},        // F2
    {121, 0xff56, Qt::Key_PageDown, false, "PGDN", "Page Down"},  // Page Down
    {122, 0xffbe, Qt::Key_F1, false, "FK01", "F1"},        // F1
    {123, 0xff51, Qt::Key_Left, false, "LEFT", "Left"},      // Left
    {124, 0xff53, Qt::Key_Right, false, "RGHT", "Right"},     // Right
    {125, 0xff54, Qt::Key_Down, false, "DOWN", "Down"},      // Down
    {126, 0xff52, Qt::Key_Up, false, "UP", "Up"},        // Up
}};

// Keypad keys as they come with Num Lock off: X keysym, Qt key (with the keypad flag), key code.
struct KeypadAlias {
    quint32 keysym;
    Qt::Key qtKey;
    quint32 keyCode;
};

constexpr std::array<KeypadAlias, 11> keypadAliases = {{
    {0xff9f, Qt::Key_Delete, 65},   // KP_Delete: keypad .
    {0xff9e, Qt::Key_Insert, 82},   // KP_Insert: keypad 0
    {0xff9c, Qt::Key_End, 83},      // KP_End: keypad 1
    {0xff99, Qt::Key_Down, 84},     // KP_Down: keypad 2
    {0xff9b, Qt::Key_PageDown, 85}, // KP_Next: keypad 3
    {0xff96, Qt::Key_Left, 86},     // KP_Left: keypad 4
    {0xff9d, Qt::Key_Clear, 87},    // KP_Begin: keypad 5
    {0xff98, Qt::Key_Right, 88},    // KP_Right: keypad 6
    {0xff95, Qt::Key_Home, 89},     // KP_Home: keypad 7
    {0xff97, Qt::Key_Up, 91},       // KP_Up: keypad 8
    {0xff9a, Qt::Key_PageUp, 92},   // KP_Prior: keypad 9
}};

// Shifted symbols back to their key, as a US keyboard has them; used only where the layout cannot
// tell the physical key (no native scan code).
struct ShiftedSymbol {
    Qt::Key qtKey;
    quint32 keyCode;
};

constexpr std::array<ShiftedSymbol, 22> shiftedSymbols = {{
    {Qt::Key_Exclam, 18},     {Qt::Key_At, 19},         {Qt::Key_NumberSign, 20},
    {Qt::Key_Dollar, 21},     {Qt::Key_Percent, 23},    {Qt::Key_AsciiCircum, 22},
    {Qt::Key_Ampersand, 26},  {Qt::Key_Asterisk, 28},   {Qt::Key_ParenLeft, 25},
    {Qt::Key_ParenRight, 29}, {Qt::Key_Underscore, 27}, {Qt::Key_Plus, 24},
    {Qt::Key_BraceLeft, 33},  {Qt::Key_BraceRight, 30}, {Qt::Key_Bar, 42},
    {Qt::Key_Colon, 41},      {Qt::Key_QuoteDbl, 39},   {Qt::Key_Less, 43},
    {Qt::Key_Greater, 47},    {Qt::Key_Question, 44},   {Qt::Key_AsciiTilde, 50},
    {Qt::Key_Backtab, 48},
}};

// One modifier in its three forms.
struct ModifierBit {
    quint32 carbon;
    quint32 qt;
    quint32 x;
};

constexpr std::array<ModifierBit, 4> modifierBits = {{
    {KeyCodeTable::commandMask, Qt::MetaModifier, xMod4},
    {KeyCodeTable::shiftMask, Qt::ShiftModifier, xShift},
    {KeyCodeTable::optionMask, Qt::AltModifier, xMod1},
    {KeyCodeTable::controlMask, Qt::ControlModifier, xControl},
}};

// Translates the four modifiers of `mask` from one form to another; other bits are dropped.
quint32 translate(quint32 mask, quint32 ModifierBit::*from, quint32 ModifierBit::*to) {
    quint32 result = 0;
    for (const ModifierBit& bit : modifierBits) {
        if (mask & bit.*from)
            result |= bit.*to;
    }
    return result;
}

} // namespace

std::span<const KeyCodeTable::Entry> KeyCodeTable::entries() {
    return table;
}

const KeyCodeTable::Entry* KeyCodeTable::entryForKeyCode(quint32 keyCode) {
    for (const Entry& entry : table) {
        if (entry.keyCode == keyCode)
            return &entry;
    }
    return nullptr;
}

std::optional<quint32> KeyCodeTable::keysymForKeyCode(quint32 keyCode) {
    if (const Entry* entry = entryForKeyCode(keyCode))
        return entry->keysym;
    return std::nullopt;
}

std::optional<quint32> KeyCodeTable::keyCodeForKeysym(quint32 keysym) {
    // Latin capital letters (XK_A...XK_Z) lie 0x20 below their small letters.
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 0x20;
    for (const Entry& entry : table) {
        if (entry.keysym == keysym)
            return entry.keyCode;
    }
    for (const KeypadAlias& alias : keypadAliases) {
        if (alias.keysym == keysym)
            return alias.keyCode;
    }
    return std::nullopt;
}

std::optional<Qt::Key> KeyCodeTable::qtKeyForKeyCode(quint32 keyCode) {
    if (const Entry* entry = entryForKeyCode(keyCode))
        return entry->qtKey;
    return std::nullopt;
}

std::optional<quint32> KeyCodeTable::keyCodeForQtKey(int qtKey, bool keypad) {
    for (const Entry& entry : table) {
        if (entry.qtKey == qtKey && entry.keypad == keypad)
            return entry.keyCode;
    }
    if (keypad) {
        for (const KeypadAlias& alias : keypadAliases) {
            if (alias.qtKey == qtKey)
                return alias.keyCode;
        }
    }
    return std::nullopt;
}

std::optional<quint32> KeyCodeTable::keyCodeForKeyEvent(const QKeyEvent& event,
                                                        std::optional<quint32> unshiftedKeysym,
                                                        const QByteArray& keyName) {
    // The position first: it is what the key code stands for, whatever the layout puts there.
    if (const std::optional<quint32> keyCode = keyCodeForXkbKeyName(keyName))
        return keyCode;
    if (unshiftedKeysym) {
        if (const std::optional<quint32> keyCode = keyCodeForKeysym(*unshiftedKeysym))
            return keyCode;
    }
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    if (event.nativeVirtualKey() != 0) {
        if (const std::optional<quint32> keyCode = keyCodeForKeysym(event.nativeVirtualKey()))
            return keyCode;
    }
    if (const std::optional<quint32> keyCode = keyCodeForQtKey(event.key(), keypad))
        return keyCode;
    if (!keypad) {
        for (const ShiftedSymbol& symbol : shiftedSymbols) {
            if (symbol.qtKey == event.key())
                return symbol.keyCode;
        }
    }
    return std::nullopt;
}

QByteArray KeyCodeTable::xkbKeyNameForKeyCode(quint32 keyCode) {
    if (const Entry* entry = entryForKeyCode(keyCode))
        return QByteArray(entry->xkbName);
    return {};
}

std::optional<quint32> KeyCodeTable::keyCodeForXkbKeyName(const QByteArray& name) {
    if (name.isEmpty())
        return std::nullopt;
    for (const Entry& entry : table) {
        if (name == entry.xkbName)
            return entry.keyCode;
    }
    return std::nullopt;
}

QString KeyCodeTable::textForKeysym(quint32 keysym) {
    // Latin-1 keysyms are their code points.
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return QString(QChar(char16_t(keysym)));
    // Keysyms 0x01000000 + U stand for the code point U.
    if (keysym >= 0x01000100 && keysym <= 0x0110ffff) {
        const char32_t codePoint = keysym - 0x01000000;
        return QString::fromUcs4(&codePoint, 1);
    }
    if (keysym >= 0xffb0 && keysym <= 0xffb9) // KP_0...KP_9
        return QString(QChar(char16_t('0' + keysym - 0xffb0)));
    switch (keysym) {
    case 0xff08:
        return QStringLiteral("\b"); // BackSpace
    case 0xff09:
        return QStringLiteral("\t"); // Tab
    case 0xfe20:
        return QStringLiteral("\t"); // ISO_Left_Tab, Tab with Shift
    case 0xff0d:
        return QStringLiteral("\r"); // Return
    case 0xff1b:
        return QStringLiteral("\x1b"); // Escape
    case 0xffff:
        return QStringLiteral("\x7f"); // Delete
    case 0xff80:
        return QStringLiteral(" "); // KP_Space
    case 0xff89:
        return QStringLiteral("\t"); // KP_Tab
    case 0xff8d:
        return QStringLiteral("\r"); // KP_Enter
    case 0xffaa:
        return QStringLiteral("*"); // KP_Multiply
    case 0xffab:
        return QStringLiteral("+"); // KP_Add
    case 0xffac:
        return QStringLiteral(","); // KP_Separator
    case 0xffad:
        return QStringLiteral("-"); // KP_Subtract
    case 0xffae:
        return QStringLiteral("."); // KP_Decimal
    case 0xffaf:
        return QStringLiteral("/"); // KP_Divide
    case 0xffbd:
        return QStringLiteral("="); // KP_Equal
    // Dead keys type nothing by themselves; they are known by the accent they put on the next
    // letter, as printed on the key.
    case 0xfe50:
        return QStringLiteral("`"); // dead_grave
    case 0xfe51:
        return QStringLiteral("\u00b4"); // dead_acute
    case 0xfe52:
        return QStringLiteral("^"); // dead_circumflex
    case 0xfe53:
        return QStringLiteral("~"); // dead_tilde
    case 0xfe54:
        return QStringLiteral("\u00af"); // dead_macron
    case 0xfe55:
        return QStringLiteral("\u02d8"); // dead_breve
    case 0xfe56:
        return QStringLiteral("\u02d9"); // dead_abovedot
    case 0xfe57:
        return QStringLiteral("\u00a8"); // dead_diaeresis
    case 0xfe58:
        return QStringLiteral("\u02da"); // dead_abovering
    case 0xfe59:
        return QStringLiteral("\u02dd"); // dead_doubleacute
    case 0xfe5a:
        return QStringLiteral("\u02c7"); // dead_caron
    case 0xfe5b:
        return QStringLiteral("\u00b8"); // dead_cedilla
    case 0xfe5c:
        return QStringLiteral("\u02db"); // dead_ogonek
    default:
        return {};
    }
}

Qt::KeyboardModifiers KeyCodeTable::qtModifiers(quint32 carbonModifiers) {
    return Qt::KeyboardModifiers::fromInt(
        int(translate(carbonModifiers, &ModifierBit::carbon, &ModifierBit::qt)));
}

quint32 KeyCodeTable::carbonModifiers(Qt::KeyboardModifiers modifiers) {
    return translate(quint32(modifiers.toInt()), &ModifierBit::qt, &ModifierBit::carbon);
}

quint32 KeyCodeTable::xModifierMask(quint32 carbonModifiers) {
    return translate(carbonModifiers, &ModifierBit::carbon, &ModifierBit::x);
}

quint32 KeyCodeTable::carbonModifiersFromXMask(quint32 xModifierMask) {
    return translate(xModifierMask, &ModifierBit::x, &ModifierBit::carbon);
}
