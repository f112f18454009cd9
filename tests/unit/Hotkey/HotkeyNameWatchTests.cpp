// The hot key's name across keyboard layout changes: a fake keyboard switches between layouts and
// announces each switch, as the desktop does, and the watch tells each new name once.
#include "Hotkey/HotkeyNameWatch.h"
#include "Platform/KeyboardLayout.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// A keyboard whose layout the test switches; scan codes number the positions below.
class SwitchedLayout final : public KeyboardLayout {
public:
    using Symbols = QMap<QByteArray, quint32>;

    explicit SwitchedLayout(Symbols symbols)
        : m_symbols(std::move(symbols)) {}

    // Another layout chosen: the desktop may announce one change several times.
    void use(Symbols symbols, int notices = 1) {
        m_symbols = std::move(symbols);
        for (int i = 0; i < notices; ++i)
            emit changed();
    }

    std::optional<quint32> keysym(quint32 scanCode, int shiftLevel) const override {
        const QByteArray name = keyName(scanCode);
        if (shiftLevel != 0 || !m_symbols.contains(name))
            return std::nullopt;
        return m_symbols.value(name);
    }
    QByteArray keyName(quint32 scanCode) const override {
        return scanCode >= 1 && scanCode <= quint32(positions.size()) ? positions.at(scanCode - 1)
                                                                      : QByteArray();
    }
    std::optional<quint32> nativeScanCode(const QByteArray& name) const override {
        const qsizetype index = positions.indexOf(name);
        return index < 0 ? std::nullopt : std::optional<quint32>(quint32(index + 1));
    }

private:
    const QList<QByteArray> positions = {"AB04", "AC10", "AD01"};
    Symbols m_symbols;
};

// The positions of US V, ";" and Q.
const SwitchedLayout::Symbols brazilian = {{"AB04", 'v'}, {"AC10", 0xe7}, {"AD01", 'q'}};
const SwitchedLayout::Symbols dvorak = {{"AB04", 'k'}, {"AC10", 's'}, {"AD01", '\''}};
const SwitchedLayout::Symbols us = {{"AB04", 'v'}, {"AC10", ';'}, {"AD01", 'q'}};

// Ctrl and the key at the position of US ";".
const HotkeyCombo ctrlCedilla{41, 0x1000};
const HotkeyCombo superShiftV{9, 0x300};

struct Watched {
    explicit Watched(SwitchedLayout::Symbols symbols, HotkeyCombo start)
        : layout(std::make_shared<SwitchedLayout>(std::move(symbols)))
        , combo(start)
        , watch(layout, [this] { return combo; }) {
        QObject::connect(&watch, &HotkeyNameWatch::nameChanged,
                         [this](const QString& name) { told.append(name); });
    }

    std::shared_ptr<SwitchedLayout> layout;
    std::optional<HotkeyCombo> combo;
    HotkeyNameWatch watch;
    QStringList told;
};

} // namespace

TEST(HotkeyNameWatch, ALayoutThatRenamesTheHotKeyIsToldOnceWithTheNewName) {
    Watched watched(brazilian, ctrlCedilla);

    // Dvorak puts S where the Brazilian layout has Ç: the hot key is now another program's Save.
    watched.layout->use(dvorak, 3);
    EXPECT_EQ(watched.told, QStringList{"Ctrl+S"});

    // Announced again, nothing new.
    watched.layout->use(dvorak);
    EXPECT_EQ(watched.told, QStringList{"Ctrl+S"});

    watched.layout->use(brazilian);
    EXPECT_EQ(watched.told, (QStringList{"Ctrl+S", QString::fromUtf8("Ctrl+Ç")}));
}

TEST(HotkeyNameWatch, NothingIsToldWhenTheNameStaysOrThereIsNoHotKey) {
    struct Case {
        const char* name;
        SwitchedLayout::Symbols from;
        SwitchedLayout::Symbols to;
        std::optional<HotkeyCombo> combo;
    };
    const Case cases[] = {
        {"V is V on both", us, brazilian, superShiftV},
        {"no hot key registered", brazilian, dvorak, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched watched(c.from, superShiftV);
        watched.combo = c.combo;
        watched.watch.rememberName();
        watched.layout->use(c.to);
        EXPECT_TRUE(watched.told.isEmpty()) << watched.told.join(", ").toStdString();
    }
}

TEST(HotkeyNameWatch, AHotKeyRecordedOnTheNewLayoutIsNotARenaming) {
    Watched watched(brazilian, ctrlCedilla);
    watched.layout->use(dvorak);
    ASSERT_EQ(watched.told, QStringList{"Ctrl+S"});

    // Recorded on Dvorak: the user chose the key by what this layout writes on it.
    watched.combo = superShiftV;
    watched.watch.rememberName();
    watched.layout->use(dvorak);
    EXPECT_EQ(watched.told, QStringList{"Ctrl+S"});

    // Back on the Brazilian layout, Super+Shift+K becomes Super+Shift+V.
    watched.layout->use(brazilian);
    EXPECT_EQ(watched.told, (QStringList{"Ctrl+S", "Super+Shift+V"}));
}
