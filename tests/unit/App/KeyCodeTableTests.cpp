#include "Hotkey/HotkeyCombo.h"
#include "Platform/KeyCodeTable.h"

#include <QSet>

#include <array>

#include <gtest/gtest.h>

TEST(KeyCodeTable, EveryEntryRoundTripsThroughItsKeysymAndQtKey) {
    QSet<quint32> keyCodes;
    QSet<quint32> keysyms;
    QSet<int> qtKeys;
    for (const KeyCodeTable::Entry& entry : KeyCodeTable::entries()) {
        SCOPED_TRACE(entry.keyCode);
        keyCodes.insert(entry.keyCode);
        keysyms.insert(entry.keysym);
        qtKeys.insert(entry.qtKey);
        EXPECT_EQ(KeyCodeTable::keysymForKeyCode(entry.keyCode), entry.keysym);
        EXPECT_EQ(KeyCodeTable::keyCodeForKeysym(entry.keysym), entry.keyCode);
        EXPECT_EQ(KeyCodeTable::qtKeyForKeyCode(entry.keyCode), entry.qtKey);
        EXPECT_EQ(KeyCodeTable::keyCodeForQtKey(entry.qtKey), entry.keyCode);
    }
    // 26 letters, 10 digits, 11 punctuation keys, Return, Tab, Space, Delete, Escape, 4 arrows,
    // F1 to F12 and keypad Enter, each mapped to a key and symbol of its own.
    EXPECT_EQ(KeyCodeTable::entries().size(), 69u);
    EXPECT_EQ(keyCodes.size(), 69);
    EXPECT_EQ(keysyms.size(), 69);
    EXPECT_EQ(qtKeys.size(), 69);
}

TEST(KeyCodeTable, KnownKeysMapToTheirSymbols) {
    struct Case {
        quint32 keyCode;
        quint32 keysym;
        Qt::Key qtKey;
    };
    for (const Case& c :
         {Case{0, 'a', Qt::Key_A}, Case{9, 'v', Qt::Key_V}, Case{29, '0', Qt::Key_0},
          Case{50, '`', Qt::Key_QuoteLeft}, Case{36, 0xff0d, Qt::Key_Return},
          Case{76, 0xff8d, Qt::Key_Enter}, Case{51, 0xff08, Qt::Key_Backspace},
          Case{53, 0xff1b, Qt::Key_Escape}, Case{49, ' ', Qt::Key_Space},
          Case{125, 0xff54, Qt::Key_Down}, Case{126, 0xff52, Qt::Key_Up},
          Case{122, 0xffbe, Qt::Key_F1}, Case{111, 0xffc9, Qt::Key_F12}}) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(KeyCodeTable::keysymForKeyCode(c.keyCode), c.keysym);
        EXPECT_EQ(KeyCodeTable::qtKeyForKeyCode(c.keyCode), c.qtKey);
    }
    // A letter typed with Shift gives the upper-case symbol of the same key.
    EXPECT_EQ(KeyCodeTable::keyCodeForKeysym('V'), 9u);
    for (quint32 unknown : {10u, 52u, 64u, 127u, 200u})
        EXPECT_FALSE(KeyCodeTable::keysymForKeyCode(unknown)) << unknown;
    EXPECT_FALSE(KeyCodeTable::keyCodeForKeysym(0xffe1)); // Shift_L
    EXPECT_FALSE(KeyCodeTable::keyCodeForQtKey(Qt::Key_Meta));
}

TEST(KeyCodeTable, ModifierMasksRoundTripThroughQtAndX) {
    for (quint32 bits = 0; bits < 16; ++bits) {
        quint32 mask = 0;
        for (int i = 0; i < 4; ++i) {
            if (bits & (1u << i))
                mask |= std::array{KeyCodeTable::commandMask, KeyCodeTable::shiftMask,
                                   KeyCodeTable::optionMask, KeyCodeTable::controlMask}[i];
        }
        SCOPED_TRACE(mask);
        EXPECT_EQ(KeyCodeTable::carbonModifiers(KeyCodeTable::qtModifiers(mask)), mask);
        EXPECT_EQ(KeyCodeTable::carbonModifiersFromXMask(KeyCodeTable::xModifierMask(mask)), mask);
    }
    EXPECT_EQ(KeyCodeTable::qtModifiers(0x1800), Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(KeyCodeTable::xModifierMask(0x1800), 0x4u | 0x8u); // ControlMask | Mod1Mask
    // Caps Lock (LockMask) and Num Lock (Mod2Mask) are not part of a combination; neither are
    // other bits of the mask or Qt's keypad flag.
    EXPECT_EQ(KeyCodeTable::carbonModifiersFromXMask(0x2u | 0x10u | 0x1u), KeyCodeTable::shiftMask);
    EXPECT_EQ(KeyCodeTable::xModifierMask(0x400 | 0x100), 0x40u);
    EXPECT_EQ(KeyCodeTable::carbonModifiers(Qt::KeypadModifier | Qt::AltModifier),
              KeyCodeTable::optionMask);
}

TEST(KeyCodeTable, DefaultHotKeyIsSuperShiftV) {
    const HotkeyCombo combo;
    EXPECT_EQ(combo, (HotkeyCombo{9, 0x300}));
    EXPECT_EQ(KeyCodeTable::keysymForKeyCode(combo.keyCode), quint32('v'));
    EXPECT_EQ(KeyCodeTable::qtKeyForKeyCode(combo.keyCode), Qt::Key_V);
    EXPECT_EQ(KeyCodeTable::qtModifiers(combo.carbonModifiers),
              Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_EQ(KeyCodeTable::xModifierMask(combo.carbonModifiers), 0x40u | 0x1u); // Mod4 | Shift
}
