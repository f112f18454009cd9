// The hot key of the preferences file as the running program shows and prints it: Linux key
// names, and preferences that no recording could have written.
#include "ForeignClient.h"
#include "ProgramDriver.h"

#include <QRegularExpression>

namespace {

class HotkeyPreferencesE2E : public testing::Test, protected ProgramDriver {
protected:
    bool waitForError(const QString& text) {
        return QTest::qWaitFor([&] { return program().errors().contains(text); }, timeoutMs);
    }

    // The settings window, opened from the tray menu's second entry.
    std::optional<ProgramWindow> openSettings() {
        const auto tray = window(isTrayIcon);
        if (!tray) return std::nullopt;
        click(tray->id, 8, 8);
        // The menu is open once it has taken the keyboard; its entries answer the arrows then.
        (void)QTest::qWaitFor([] { return run("xdotool", {"getactivewindow"}).isEmpty(); }, 1000);
        key("Down");
        key("Down");
        key("Return");
        return waitForWindow([](const ProgramWindow& window) {
            return window.name == "Quillbank Settings" || window.name == QString::fromUtf8("Configurações do Quillbank");
        });
    }
};

} // namespace

TEST_F(HotkeyPreferencesE2E, AHotKeyThatCannotBeRegisteredIsPrintedWithItsLinuxName) {
    // The file holds the glyphs that earlier recordings stored, and a text far longer than any.
    writePreferences(QString(R"({"hotkeyKeyCode": 9, "hotkeyModifiers": 768, "hotkeyDisplay": "%1"})")
                         .arg(QString(100 * 1024, QChar(0x2318)))
                         .toUtf8());
    ForeignClient other;
    ASSERT_TRUE(other.grabInEveryLockState(HotkeyCombo{}));
    launch();
    ASSERT_TRUE(waitForError("the hot key Super+Shift+V cannot be registered"))
        << program().errors().left(500).toStdString();
    EXPECT_EQ(program().errors().count('\n'), 1);
    EXPECT_LT(program().errors().size(), 200);
}

TEST_F(HotkeyPreferencesE2E, HostileValuesAreRefusedWithTheirRealCause) {
    struct Case {
        const char* name;
        QByteArray preferences;
        QString message;
        QString hotKey;
    };
    const Case cases[] = {
        {"a key code out of the table",
         R"({"hotkeyKeyCode": 9999, "hotkeyModifiers": 768, "hotkeyDisplay": "x"})",
         "the stored hot key is refused (the key code 9999 names no key); Super+Shift+V is used "
         "instead",
         "super+shift+v"},
        {"unknown modifier bits",
         R"({"hotkeyKeyCode": 40, "hotkeyModifiers": 66304, "hotkeyDisplay": "x"})",
         "the stored hot key is refused (the modifier mask 0x10300 holds bits that are none of "
         "Ctrl, Alt, Shift and Super); Super+Shift+K is used instead",
         "super+shift+k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writePreferences(c.preferences);
        launch();
        ASSERT_TRUE(waitForError(c.message)) << program().errors().toStdString();
        EXPECT_EQ(program().errors().count('\n'), 1) << program().errors().toStdString();
        EXPECT_FALSE(program().errors().contains("another program"));

        // What is used instead is the hot key.
        key(c.hotKey);
        EXPECT_TRUE(waitForWindow(isPanel)) << describeWindows();
        program().process().kill();
        program().process().waitForFinished();
        ASSERT_TRUE(waitForNoWindow(isTrayIcon));
    }
}

TEST_F(HotkeyPreferencesE2E, TheSettingsShowLinuxKeyNamesInBothLanguages) {
    // Ctrl+F5 as an earlier version stored it: its glyph, and no character for the key.
    for (const char* language : {"en", "pt-BR"}) {
        SCOPED_TRACE(language);
        writePreferences(QString(R"({"language": "%1", "hotkeyKeyCode": 96, "hotkeyModifiers": 4096, "hotkeyDisplay": "%2"})")
                             .arg(language, QString(QChar(0x2303)))
                             .toUtf8());
        launch();
        const auto settings = openSettings();
        ASSERT_TRUE(settings) << describeWindows();
        screenshot(QString("settings-key-names-%1").arg(language), settings->id);
        // What is shown is the hot key.
        key("ctrl+F5");
        EXPECT_TRUE(waitForWindow(isPanel)) << describeWindows();
        program().process().kill();
        program().process().waitForFinished();
        ASSERT_TRUE(waitForNoWindow(isTrayIcon));
    }
}
