// Keyboard layouts on a real X server: the layout is changed with setxkbmap while the test runs,
// keys are synthesized through XTest at their positions, recorded, registered and pressed again.
#include "HotkeyRowE2E.h"

#include "Platform/X11/X11KeyboardLayout.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

bool waitUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 15000);
}

void setLayout(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute("setxkbmap", arguments), 0) << arguments.join(' ').toStdString();
}

// The symbol that the keyboard, as the program reads it now, gives at a position.
std::optional<quint32> symbolAt(const QByteArray& position) {
    const auto layout = X11KeyboardLayout::shared();
    const std::optional<quint32> scanCode = layout->nativeScanCode(position);
    return scanCode ? layout->keysym(*scanCode, 0) : std::nullopt;
}

class KeyboardLayoutE2E : public HotkeyRowE2E {
protected:
    // As the settings form shows it: named for the layout in use.
    void showStoredHotkey() override {
        recorder->setCombination({store.hotkeyKeyCode(), store.hotkeyModifiers()});
    }

    // Records the key at a position with the modifiers, then presses the hot key it became.
    void recordAndPress(quint32 keyCode, quint32 mask) {
        ASSERT_NO_FATAL_FAILURE(startRecording());
        const qsizetype reported = reports.size();
        const int keycode = keyboard.keycode(keyCode);
        ASSERT_NE(keycode, 0);
        keyboard.press(keycode, mask);
        ASSERT_TRUE(waitUntil([&] { return reports.size() > reported; }))
            << "the recorder is still waiting";
        EXPECT_EQ(reports.last(), HotkeyCombo(keyCode, mask));
        ASSERT_EQ(manager.currentCombo(), HotkeyCombo(keyCode, mask));
        const int fired = triggers;
        keyboard.press(keycode, mask);
        EXPECT_TRUE(waitUntil([&] { return triggers == fired + 1; }));
    }
};

} // namespace

TEST_F(KeyboardLayoutE2E, BrazilianKeysThatNoUsSymbolFindsAreRecordedByTheirPosition) {
    ASSERT_NO_FATAL_FAILURE(setLayout({"br"}));
    ASSERT_TRUE(waitUntil([] { return symbolAt("AC10") == 0xe7u; })) << "the layout stays US";

    struct Case {
        const char* name;
        quint32 keyCode;
        QString shown;
        QString stored;
    };
    const Case cases[] = {
        {"ç", 41, QString::fromUtf8("Ctrl+Ç"), QString::fromUtf8("⌃Ç")},
        {"dead acute", 33, QString::fromUtf8("Ctrl+´"), QString::fromUtf8("⌃´")},
        {"dead tilde", 39, QString::fromUtf8("Ctrl+~"), QString::fromUtf8("⌃~")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(recordAndPress(c.keyCode, 0x1000));
        EXPECT_EQ(recorder->display(), c.shown);
        EXPECT_EQ(recorder->accessibleName(), c.shown);
        EXPECT_EQ(store.hotkeyDisplay(), c.stored);
    }
}

TEST_F(KeyboardLayoutE2E, AnotherLayoutIsFollowedWhileTheProgramRuns) {
    ASSERT_EQ(recorder->display(), QStringLiteral("Super+Shift+V"));
    ASSERT_NO_FATAL_FAILURE(setLayout({"us", "dvorak"}));

    // The hot key stays at its position, where Dvorak puts K, and is named so.
    EXPECT_TRUE(waitUntil([&] { return recorder->display() == QStringLiteral("Super+Shift+K"); }))
        << recorder->display().toStdString();
    keyboard.press(keyboard.keycode(9), 0x300);
    EXPECT_TRUE(waitUntil([&] { return triggers == 1; }));

    // Keys are read through the new map: the key that types v now sits at the period's place.
    ASSERT_NO_FATAL_FAILURE(recordAndPress(47, 0x1000));
    EXPECT_EQ(recorder->display(), QStringLiteral("Ctrl+V"));
    EXPECT_EQ(store.hotkeyDisplay(), QString::fromUtf8("⌃V"));
}

TEST_F(KeyboardLayoutE2E, TheGrabMovesWhenTheKeyboardGivesThePositionAnotherKeycode) {
    const HotkeyCombo controlAltHome{115, 0x1800};
    manager.registerHotkey(controlAltHome);
    ASSERT_EQ(manager.currentCombo(), controlAltHome);
    const int before = keyboard.keycode(115);
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "ctrl+alt+Home"}), 0);
    ASSERT_TRUE(waitUntil([&] { return triggers == 1; }));

    // Another set of key names numbers the keys of the navigation block differently.
    ASSERT_NO_FATAL_FAILURE(setLayout({"-keycodes", "xfree86", "us"}));
    ASSERT_TRUE(waitUntil([&] { return keyboard.keycode(115) != before; }));
    ASSERT_TRUE(waitUntil(
        [&] { return X11KeyboardLayout::shared()->xKeycode(115) == keyboard.keycode(115); }));

    ASSERT_EQ(QProcess::execute("xdotool", {"key", "ctrl+alt+Home"}), 0);
    EXPECT_TRUE(waitUntil([&] { return triggers == 2; }));
}
