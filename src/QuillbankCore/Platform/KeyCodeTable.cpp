#include "KeyCodeTable.h"

#include <array>

namespace {

// X modifier bits (X.h): ShiftMask, ControlMask, Mod1Mask, Mod4Mask.
constexpr quint32 xShift = 1u << 0;
constexpr quint32 xControl = 1u << 2;
constexpr quint32 xMod1 = 1u << 3;
constexpr quint32 xMod4 = 1u << 6;

// Virtual key code, X keysym (the unshifted symbol), Qt key.
constexpr std::array<KeyCodeTable::Entry, 69> table = {{
    {0, 0x61, Qt::Key_A},             // A
    {1, 0x73, Qt::Key_S},             // S
    {2, 0x64, Qt::Key_D},             // D
    {3, 0x66, Qt::Key_F},             // F
    {4, 0x68, Qt::Key_H},             // H
    {5, 0x67, Qt::Key_G},             // G
    {6, 0x7a, Qt::Key_Z},             // Z
    {7, 0x78, Qt::Key_X},             // X
    {8, 0x63, Qt::Key_C},             // C
    {9, 0x76, Qt::Key_V},             // V
    {11, 0x62, Qt::Key_B},            // B
    {12, 0x71, Qt::Key_Q},            // Q
    {13, 0x77, Qt::Key_W},            // W
    {14, 0x65, Qt::Key_E},            // E
    {15, 0x72, Qt::Key_R},            // R
    {16, 0x79, Qt::Key_Y},            // Y
    {17, 0x74, Qt::Key_T},            // T
    {18, 0x31, Qt::Key_1},            // 1
    {19, 0x32, Qt::Key_2},            // 2
    {20, 0x33, Qt::Key_3},            // 3
    {21, 0x34, Qt::Key_4},            // 4
    {22, 0x36, Qt::Key_6},            // 6
    {23, 0x35, Qt::Key_5},            // 5
    {24, 0x3d, Qt::Key_Equal},        // =
    {25, 0x39, Qt::Key_9},            // 9
    {26, 0x37, Qt::Key_7},            // 7
    {27, 0x2d, Qt::Key_Minus},        // -
    {28, 0x38, Qt::Key_8},            // 8
    {29, 0x30, Qt::Key_0},            // 0
    {30, 0x5d, Qt::Key_BracketRight}, // ]
    {31, 0x6f, Qt::Key_O},            // O
    {32, 0x75, Qt::Key_U},            // U
    {33, 0x5b, Qt::Key_BracketLeft},  // [
    {34, 0x69, Qt::Key_I},            // I
    {35, 0x70, Qt::Key_P},            // P
    {36, 0xff0d, Qt::Key_Return},     // Return
    {37, 0x6c, Qt::Key_L},            // L
    {38, 0x6a, Qt::Key_J},            // J
    {39, 0x27, Qt::Key_Apostrophe},   // '
    {40, 0x6b, Qt::Key_K},            // K
    {41, 0x3b, Qt::Key_Semicolon},    // ;
    {42, 0x5c, Qt::Key_Backslash},    // backslash
    {43, 0x2c, Qt::Key_Comma},        // ,
    {44, 0x2f, Qt::Key_Slash},        // /
    {45, 0x6e, Qt::Key_N},            // N
    {46, 0x6d, Qt::Key_M},            // M
    {47, 0x2e, Qt::Key_Period},       // .
    {48, 0xff09, Qt::Key_Tab},        // Tab
    {49, 0x20, Qt::Key_Space},        // Space
    {50, 0x60, Qt::Key_QuoteLeft},    // `
    {51, 0xff08, Qt::Key_Backspace},  // Delete (backspace)
    {53, 0xff1b, Qt::Key_Escape},     // Escape
    {76, 0xff8d, Qt::Key_Enter},      // keypad Enter
    {96, 0xffc2, Qt::Key_F5},         // F5
    {97, 0xffc3, Qt::Key_F6},         // F6
    {98, 0xffc4, Qt::Key_F7},         // F7
    {99, 0xffc0, Qt::Key_F3},         // F3
    {100, 0xffc5, Qt::Key_F8},        // F8
    {101, 0xffc6, Qt::Key_F9},        // F9
    {103, 0xffc8, Qt::Key_F11},       // F11
    {109, 0xffc7, Qt::Key_F10},       // F10
    {111, 0xffc9, Qt::Key_F12},       // F12
    {118, 0xffc1, Qt::Key_F4},        // F4
    {120, 0xffbf, Qt::Key_F2},        // F2
    {122, 0xffbe, Qt::Key_F1},        // F1
    {123, 0xff51, Qt::Key_Left},      // Left
    {124, 0xff53, Qt::Key_Right},     // Right
    {125, 0xff54, Qt::Key_Down},      // Down
    {126, 0xff52, Qt::Key_Up},        // Up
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

const KeyCodeTable::Entry* entryFor(quint32 keyCode) {
    for (const KeyCodeTable::Entry& entry : table) {
        if (entry.keyCode == keyCode)
            return &entry;
    }
    return nullptr;
}

} // namespace

std::span<const KeyCodeTable::Entry> KeyCodeTable::entries() {
    return table;
}

std::optional<quint32> KeyCodeTable::keysymForKeyCode(quint32 keyCode) {
    if (const Entry* entry = entryFor(keyCode))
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
    return std::nullopt;
}

std::optional<Qt::Key> KeyCodeTable::qtKeyForKeyCode(quint32 keyCode) {
    if (const Entry* entry = entryFor(keyCode))
        return entry->qtKey;
    return std::nullopt;
}

std::optional<quint32> KeyCodeTable::keyCodeForQtKey(int qtKey) {
    for (const Entry& entry : table) {
        if (entry.qtKey == qtKey)
            return entry.keyCode;
    }
    return std::nullopt;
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
