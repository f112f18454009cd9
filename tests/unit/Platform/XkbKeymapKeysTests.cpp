#include "Platform/Wayland/XkbKeymapKeys.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

namespace {

struct LayoutKey {
    const char* layout;
    const char* variant;
    uint32_t keysym;
    // The evdev code of the key that gives the symbol on that layout.
    uint32_t key;
};

} // namespace

TEST(XkbKeymapKeys, TheKeyForASymbolIsTheOneThatGivesItOnTheLayout) {
    const LayoutKey cases[] = {
        {"us", "", XKB_KEY_v, KEY_V},
        // Dvorak gives "v" on the key at the period's position: a fixed US map would type "k".
        {"us", "dvorak", XKB_KEY_v, KEY_DOT},
        // AZERTY moves letters, but not V.
        {"fr", "", XKB_KEY_v, KEY_V},
        {"us", "dvorak", XKB_KEY_Control_L, KEY_LEFTCTRL},
        {"us", "dvorak", XKB_KEY_Shift_L, KEY_LEFTSHIFT},
        {"us", "", XKB_KEY_Insert, KEY_INSERT},
    };
    for (const LayoutKey& layoutKey : cases) {
        SCOPED_TRACE(std::string(layoutKey.layout) + " " + layoutKey.variant);
        const QByteArray text = XkbKeymapKeys::textFor(layoutKey.layout, layoutKey.variant);
        ASSERT_FALSE(text.isEmpty());
        // As a compositor sends it: with its terminating zero.
        EXPECT_TRUE(text.endsWith('\0'));
        const std::optional<XkbKeymapKeys> keys = XkbKeymapKeys::fromText(text);
        ASSERT_TRUE(keys);
        EXPECT_EQ(keys->keyFor(layoutKey.keysym), layoutKey.key);
    }
}

TEST(XkbKeymapKeys, ModifiersHaveTheirBitsAndUnknownOnesNone) {
    const std::optional<XkbKeymapKeys> keys = XkbKeymapKeys::fromText(XkbKeymapKeys::textFor("us"));
    ASSERT_TRUE(keys);
    // The core modifiers' bits, as every client decodes them.
    EXPECT_EQ(keys->modifierMask("Shift"), 1u << 0);
    EXPECT_EQ(keys->modifierMask("Control"), 1u << 2);
    EXPECT_EQ(keys->modifierMask("NoSuchModifier"), 0u);
    // A symbol that no key of the layout gives.
    EXPECT_EQ(keys->keyFor(XKB_KEY_Cyrillic_ve), std::nullopt);
}

TEST(XkbKeymapKeys, TextThatIsNoKeymapGivesNone) {
    for (const QByteArray& text : {QByteArray(), QByteArray("xkb_keymap {", 12),
                                   QByteArray("not a keymap\0", 13)}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(XkbKeymapKeys::fromText(text));
    }
}
