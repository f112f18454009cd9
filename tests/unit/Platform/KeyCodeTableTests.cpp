#include "Platform/HotkeyCombo.h"
#include "Platform/KeyCodeTable.h"

#include <QKeyEvent>
#include <QPair>
#include <QSet>

#include <array>
#include <optional>

#include <gtest/gtest.h>

TEST(KeyCodeTable, EveryEntryRoundTripsThroughItsKeysymAndQtKey) {
    QSet<quint32> keyCodes;
    QSet<quint32> keysyms;
    QSet<QPair<int, bool>> qtKeys;
    for (const KeyCodeTable::Entry& entry : KeyCodeTable::entries()) {
        SCOPED_TRACE(entry.keyCode);
        keyCodes.insert(entry.keyCode);
        keysyms.insert(entry.keysym);
        qtKeys.insert({entry.qtKey, entry.keypad});
        EXPECT_EQ(KeyCodeTable::keysymForKeyCode(entry.keyCode), entry.keysym);
        EXPECT_EQ(KeyCodeTable::keyCodeForKeysym(entry.keysym), entry.keyCode);
        EXPECT_EQ(KeyCodeTable::qtKeyForKeyCode(entry.keyCode), entry.qtKey);
        EXPECT_EQ(KeyCodeTable::keyCodeForQtKey(entry.qtKey, entry.keypad), entry.keyCode);
    }
    // Every key of the ANSI table that a hot key can use: the main block (0 to 50 but the ISO
    // key 10), Delete, Escape, the keypad, F1 to F20 and the navigation block.
    QSet<quint32> expected;
    for (quint32 code = 0; code <= 51; ++code) {
        if (code != 10)
            expected.insert(code);
    }
    for (quint32 code :
         {53u,  64u,  65u,  67u,  69u,  71u,  75u,  76u,  78u,  79u,  80u,  81u,  82u,
          83u,  84u,  85u,  86u,  87u,  88u,  89u,  90u,  91u,  92u,  96u,  97u,  98u,
          99u,  100u, 101u, 103u, 105u, 106u, 107u, 109u, 111u, 113u, 114u, 115u, 116u,
          117u, 118u, 119u, 120u, 121u, 122u, 123u, 124u, 125u, 126u})
        expected.insert(code);
    EXPECT_EQ(keyCodes, expected);
    // Each key has a symbol and a Qt key of its own.
    EXPECT_EQ(keysyms.size(), keyCodes.size());
    EXPECT_EQ(qtKeys.size(), keyCodes.size());
}

TEST(KeyCodeTable, KnownKeysMapToTheirSymbols) {
    struct Case {
        quint32 keyCode;
        quint32 keysym;
        Qt::Key qtKey;
        bool keypad;
    };
    for (const Case& c : {
             Case{0, 'a', Qt::Key_A, false},
             Case{9, 'v', Qt::Key_V, false},
             Case{29, '0', Qt::Key_0, false},
             Case{50, '`', Qt::Key_QuoteLeft, false},
             Case{36, 0xff0d, Qt::Key_Return, false},
             Case{76, 0xff8d, Qt::Key_Enter, true},
             Case{51, 0xff08, Qt::Key_Backspace, false},
             Case{53, 0xff1b, Qt::Key_Escape, false},
             Case{49, ' ', Qt::Key_Space, false},
             Case{125, 0xff54, Qt::Key_Down, false},
             Case{126, 0xff52, Qt::Key_Up, false},
             Case{122, 0xffbe, Qt::Key_F1, false},
             Case{111, 0xffc9, Qt::Key_F12, false},
             Case{105, 0xffca, Qt::Key_F13, false},
             Case{107, 0xffcb, Qt::Key_F14, false},
             Case{113, 0xffcc, Qt::Key_F15, false},
             Case{106, 0xffcd, Qt::Key_F16, false},
             Case{64, 0xffce, Qt::Key_F17, false},
             Case{79, 0xffcf, Qt::Key_F18, false},
             Case{80, 0xffd0, Qt::Key_F19, false},
             Case{90, 0xffd1, Qt::Key_F20, false},
             Case{114, 0xff63, Qt::Key_Insert, false},
             Case{115, 0xff50, Qt::Key_Home, false},
             Case{116, 0xff55, Qt::Key_PageUp, false},
             Case{117, 0xffff, Qt::Key_Delete, false},
             Case{119, 0xff57, Qt::Key_End, false},
             Case{121, 0xff56, Qt::Key_PageDown, false},
             Case{65, 0xffae, Qt::Key_Period, true},
             Case{67, 0xffaa, Qt::Key_Asterisk, true},
             Case{69, 0xffab, Qt::Key_Plus, true},
             Case{71, 0xff7f, Qt::Key_NumLock, false},
             Case{75, 0xffaf, Qt::Key_Slash, true},
             Case{78, 0xffad, Qt::Key_Minus, true},
             Case{81, 0xffbd, Qt::Key_Equal, true},
             Case{82, 0xffb0, Qt::Key_0, true},
             Case{83, 0xffb1, Qt::Key_1, true},
             Case{89, 0xffb7, Qt::Key_7, true},
             Case{91, 0xffb8, Qt::Key_8, true},
             Case{92, 0xffb9, Qt::Key_9, true},
         }) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(KeyCodeTable::keysymForKeyCode(c.keyCode), c.keysym);
        EXPECT_EQ(KeyCodeTable::qtKeyForKeyCode(c.keyCode), c.qtKey);
        EXPECT_EQ(KeyCodeTable::keyCodeForQtKey(c.qtKey, c.keypad), c.keyCode);
    }
    // A letter typed with Shift gives the upper-case symbol of the same key.
    EXPECT_EQ(KeyCodeTable::keyCodeForKeysym('V'), 9u);
    // Keypad keys with Num Lock off give navigation symbols; they are still the keypad's keys.
    EXPECT_EQ(KeyCodeTable::keyCodeForKeysym(0xff9c), 83u); // KP_End
    EXPECT_EQ(KeyCodeTable::keyCodeForKeysym(0xff9f), 65u); // KP_Delete
    EXPECT_EQ(KeyCodeTable::keyCodeForQtKey(Qt::Key_End, true), 83u);
    EXPECT_EQ(KeyCodeTable::keyCodeForQtKey(Qt::Key_End), 119u);
    for (quint32 unknown : {10u, 52u, 66u, 127u, 200u})
        EXPECT_FALSE(KeyCodeTable::keysymForKeyCode(unknown)) << unknown;
    EXPECT_FALSE(KeyCodeTable::keyCodeForKeysym(0xffe1)); // Shift_L
    EXPECT_FALSE(KeyCodeTable::keyCodeForQtKey(Qt::Key_Meta));
}

TEST(KeyCodeTable, KeyEventsMapToTheirPhysicalKey) {
    struct Case {
        const char* name;
        Qt::Key qtKey;
        Qt::KeyboardModifiers modifiers;
        quint32 nativeVirtualKey;
        std::optional<quint32> unshiftedKeysym;
        std::optional<quint32> keyCode;
    };
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    const std::optional<quint32> noSymbol;
    for (const Case& c : {
             Case{"keypad minus", Qt::Key_Minus, keypad, 0, noSymbol, 78},
             Case{"main-row minus", Qt::Key_Minus, none, 0, noSymbol, 27},
             Case{"keypad 1", Qt::Key_1, keypad | Qt::ControlModifier, 0, noSymbol, 83},
             Case{"keypad 1 without Num Lock", Qt::Key_End, keypad, 0, noSymbol, 83},
             Case{"keypad plus", Qt::Key_Plus, keypad, 0, noSymbol, 69},
             Case{"keypad Enter", Qt::Key_Enter, keypad, 0, noSymbol, 76},
             Case{"End", Qt::Key_End, none, 0, noSymbol, 119},
             Case{"Shift+1", Qt::Key_Exclam, shift, 0, noSymbol, 18},
             Case{"Shift+/", Qt::Key_Question, shift, 0, noSymbol, 44},
             Case{"Shift+=", Qt::Key_Plus, shift, 0, noSymbol, 24},
             Case{"Shift+[", Qt::Key_BraceLeft, shift, 0, noSymbol, 33},
             Case{"Shift+Tab", Qt::Key_Backtab, shift, 0, noSymbol, 48},
             Case{"Shift+V by its keysym", Qt::Key_V, shift, 'V', noSymbol, 9},
             // The physical key decides: on this layout "!" sits on the key of "1".
             Case{"Shift+1 by its key", Qt::Key_Exclam, shift, '!', quint32('1'), 18},
             Case{"keypad 1 by its key", Qt::Key_End, keypad, 0xff9c, 0xff9cu, 83},
             // A French layout puts "&" unshifted on the key of "1": that key's symbol is not
             // in the table, the event's own is.
             Case{"unknown physical symbol", Qt::Key_1, shift, '1', 0x26u, 18},
             Case{"a modifier alone", Qt::Key_Shift, shift, 0xffe1, 0xffe1u, std::nullopt},
             Case{"a media key", Qt::Key_VolumeUp, none, 0x1008ff13, noSymbol, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, 0, c.nativeVirtualKey, 0);
        EXPECT_EQ(KeyCodeTable::keyCodeForKeyEvent(event, c.unshiftedKeysym), c.keyCode);
    }
}

TEST(KeyCodeTable, KeysymsGiveTheCharacterTheyType) {
    struct Case {
        quint32 keysym;
        QString text;
    };
    for (const Case& c :
         {Case{'a', "a"}, Case{'!', "!"}, Case{0xe9, QString(QChar(0xe9))},
          Case{0x010020ac, QString(QChar(0x20ac))}, Case{0xffb7, "7"}, Case{0xffab, "+"},
          Case{0xff0d, "\r"}, Case{0xff51, ""}, Case{0xffbe, ""},
          // A dead key is known by its accent.
          Case{0xfe51, QString(QChar(0xb4))}, Case{0xfe53, "~"}, Case{0xfe57, QString(QChar(0xa8))}}) {
        SCOPED_TRACE(c.keysym);
        EXPECT_EQ(KeyCodeTable::textForKeysym(c.keysym), c.text);
    }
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

TEST(KeyCodeTable, EveryKeyIsKnownByItsPosition) {
    QSet<QByteArray> names;
    for (const KeyCodeTable::Entry& entry : KeyCodeTable::entries()) {
        SCOPED_TRACE(entry.keyCode);
        const QByteArray name = KeyCodeTable::xkbKeyNameForKeyCode(entry.keyCode);
        EXPECT_FALSE(name.isEmpty());
        names.insert(name);
        EXPECT_EQ(KeyCodeTable::keyCodeForXkbKeyName(name), entry.keyCode);
    }
    EXPECT_EQ(names.size(), qsizetype(KeyCodeTable::entries().size()));
    struct Case {
        quint32 keyCode;
        const char* name;
    };
    for (const Case& c : {Case{9, "AB04"}, Case{0, "AC01"}, Case{41, "AC10"}, Case{33, "AD11"},
                          Case{39, "AC11"}, Case{50, "TLDE"}, Case{42, "BKSL"}, Case{36, "RTRN"},
                          Case{122, "FK01"}, Case{105, "FK13"}, Case{90, "FK20"},
                          Case{83, "KP1"}, Case{76, "KPEN"}, Case{116, "PGUP"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyCodeTable::xkbKeyNameForKeyCode(c.keyCode), c.name);
    }
    EXPECT_EQ(KeyCodeTable::xkbKeyNameForKeyCode(10), "");
    for (const char* name : {"FK00", "FK21", "FK1", "LSGT", "AB11", "XXXX", ""})
        EXPECT_FALSE(KeyCodeTable::keyCodeForXkbKeyName(name)) << name;
}

TEST(KeyCodeTable, TheKeyPositionDecidesWhateverTheLayoutPutsThere) {
    struct Case {
        const char* name;
        Qt::Key qtKey;
        quint32 keysym;
        const char* position;
        std::optional<quint32> keyCode;
    };
    const Case cases[] = {
        // Brazilian ABNT2: no US keysym finds these keys.
        {"ç", Qt::Key_Ccedilla, 0xe7, "AC10", 41},
        {"dead acute", Qt::Key_Dead_Acute, 0xfe51, "AD11", 33},
        {"dead tilde", Qt::Key_Dead_Tilde, 0xfe53, "AC11", 39},
        // Dvorak: the key that types v sits where US has the period.
        {"v on Dvorak", Qt::Key_V, 'v', "AB09", 47},
        // Common layouts give the key at F13's place a media symbol (XF86Tools).
        {"F13", Qt::Key_Tools, 0x1008ff81, "FK13", 105},
        // A position the table lacks falls back to the symbol.
        {"unknown position, known symbol", Qt::Key_V, 'v', "XXXX", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, Qt::ControlModifier, 47, c.keysym, 0);
        EXPECT_EQ(KeyCodeTable::keyCodeForKeyEvent(event, c.keysym, c.position), c.keyCode);
    }
}
