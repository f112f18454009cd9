#include "Hotkey/HotkeyName.h"
#include "Platform/KeyboardLayout.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// A keyboard that names its positions, with the symbols that one layout puts there.
class NamedLayout final : public KeyboardLayout {
public:
    explicit NamedLayout(QMap<QByteArray, quint32> symbols)
        : m_symbols(std::move(symbols)) {}

    std::optional<quint32> keysym(quint32 scanCode, int shiftLevel) const override {
        if (shiftLevel != 0 || scanCode == 0 || scanCode > quint32(m_symbols.size()))
            return std::nullopt;
        return m_symbols.values().at(qsizetype(scanCode) - 1);
    }
    QByteArray keyName(quint32 scanCode) const override {
        if (scanCode == 0 || scanCode > quint32(m_symbols.size()))
            return {};
        return m_symbols.keys().at(qsizetype(scanCode) - 1);
    }
    std::optional<quint32> nativeScanCode(const QByteArray& name) const override {
        const qsizetype index = m_symbols.keys().indexOf(name);
        if (index < 0)
            return std::nullopt;
        return quint32(index + 1);
    }

private:
    QMap<QByteArray, quint32> m_symbols;
};

// Brazilian ABNT2: ç where US has ";", dead acute where "[", dead tilde where "'".
const NamedLayout brazilian({{"AB04", 'v'}, {"AC10", 0xe7}, {"AD11", 0xfe51}, {"AC11", 0xfe53},
                             {"AE01", '1'}});
// Dvorak: k at the position of US V, v at the position of US ".".
const NamedLayout dvorak({{"AB04", 'k'}, {"AB09", 'v'}});

} // namespace

TEST(HotkeyName, CombinationsAreWrittenAsLinuxDesktopsWriteThem) {
    struct Case {
        const char* name;
        HotkeyCombo combo;
        const KeyboardLayout* layout;
        QString expected;
    };
    const Case cases[] = {
        {"the default", {9, 0x300}, nullptr, "Super+Shift+V"},
        {"modifiers in one order", {40, 0x1B00}, nullptr, "Super+Ctrl+Alt+Shift+K"},
        {"Super and Alt", {40, 0x900}, nullptr, "Super+Alt+K"},
        {"control and option", {40, 0x1800}, nullptr, "Ctrl+Alt+K"},
        {"a function key", {96, 0x1000}, nullptr, "Ctrl+F5"},
        {"F13, which layouts give media symbols", {105, 0x800}, nullptr, "Alt+F13"},
        {"Return", {36, 0x1000}, nullptr, "Ctrl+Return"},
        {"Page Up", {116, 0x800}, nullptr, "Alt+Page Up"},
        {"Space", {49, 0x800}, nullptr, "Alt+Space"},
        {"Tab", {48, 0x1200}, nullptr, "Ctrl+Shift+Tab"},
        {"an arrow", {125, 0x100}, nullptr, "Super+Down"},
        {"keypad 1, not End", {83, 0x1000}, nullptr, "Ctrl+KP 1"},
        {"keypad Enter, not Return", {76, 0x1000}, nullptr, "Ctrl+KP Enter"},
        {"keypad minus, not minus", {78, 0x1000}, nullptr, "Ctrl+KP -"},
        {"punctuation", {44, 0x1000}, nullptr, "Ctrl+/"},
        {"a digit", {18, 0x1200}, nullptr, "Ctrl+Shift+1"},
        {"bits beyond the four are not named", {9, 0x10300}, nullptr, "Super+Shift+V"},
        {"ç on a Brazilian keyboard", {41, 0x1000}, &brazilian, QString::fromUtf8("Ctrl+Ç")},
        {"its dead acute", {33, 0x1000}, &brazilian, QString::fromUtf8("Ctrl+´")},
        {"its dead tilde", {39, 0x1000}, &brazilian, "Ctrl+~"},
        {"a position the layout writes as US", {9, 0x300}, &brazilian, "Super+Shift+V"},
        {"a position the layout lacks", {0, 0x1000}, &brazilian, "Ctrl+A"},
        {"Dvorak puts K at the V position", {9, 0x300}, &dvorak, "Super+Shift+K"},
        {"and V at the period's", {47, 0x1000}, &dvorak, "Ctrl+V"},
        {"named keys keep their names", {96, 0x1000}, &dvorak, "Ctrl+F5"},
        {"a key code that names no key", {9999, 0x300}, nullptr, ""},
        {"the ISO key that the table lacks", {10, 0x300}, &brazilian, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HotkeyName::of(c.combo, c.layout), c.expected);
    }
}
