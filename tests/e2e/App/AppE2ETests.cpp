// The whole program as a user meets it on an X11 desktop (Xvfb, openbox, a tray host): it records
// what other programs copy, opens its panel from the hot key, filters as the user types and pastes
// the chosen entry into the window that was in front.
#include "EncodedImage.h"
#include "ForeignClient.h"
#include "ProgramDriver.h"

#include <QCryptographicHash>
#include <QUrl>

namespace {

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

class AppE2E : public testing::Test, protected ProgramDriver {
protected:
    std::optional<ProgramWindow> openPanelWithHotkey() {
        // A panel still on its way out takes the press as the toggle that hides it.
        if (!waitForNoWindow(isPanel)) return std::nullopt;
        key("super+shift+v");
        return waitForWindow(isPanel);
    }
};

} // namespace

TEST_F(AppE2E, RecordsCopiesThenPastesWhatTheUserFinds) {
    copyText("on the clipboard before launch");
    launch();

    // Every kind another program copies becomes an entry; what was there at launch does not.
    const QByteArray rtf = "{\\rtf1\\ansi Quarterly {\\b report}}";
    const QByteArray png = filledImage({16, 16}, Qt::darkCyan, "PNG");
    const QByteArray tiff = filledImage({16, 16}, Qt::darkCyan, "TIFF");
    const QByteArray pdf = "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n";
    const QByteArray uris = QUrl::fromLocalFile(m_files.filePath("notes.txt")).toEncoded() + "\r\n";
    struct Copy {
        QString target;
        QByteArray bytes;
        QString type;
    };
    const std::vector<Copy> copies = {
        {"text/rtf", rtf, "rtf"},       {"image/png", png, "image"},
        {"image/tiff", tiff, "image"},  {"application/pdf", pdf, "pdf"},
        {"text/uri-list", uris, "file"}, {"UTF8_STRING", "alpha note", "text"},
        {"UTF8_STRING", "beta note", "text"}, {"UTF8_STRING", "gamma note", "text"},
    };
    for (std::size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(copies[i].target.toStdString());
        copy(copies[i].target, copies[i].bytes);
        ASSERT_TRUE(waitForEntryCount(int(i) + 1));
    }
    EXPECT_EQ(query("SELECT type FROM clipboardItem ORDER BY createdAt"),
              (QStringList{"rtf", "image", "image", "pdf", "file", "text", "text", "text"}));
    EXPECT_EQ(query("SELECT contentHash FROM clipboardItem WHERE type = 'image' ORDER BY createdAt"),
              (QStringList{sha256(png), sha256(tiff)}));
    EXPECT_TRUE(query("SELECT id FROM clipboardItem WHERE textContent LIKE '%before launch%'").isEmpty());

    // The hot key opens the panel over the other program; typed letters filter and Return pastes.
    BackgroundProcess& target = startTarget();
    const auto panel = openPanelWithHotkey();
    ASSERT_TRUE(panel) << "the hot key did not open the panel\n" << describeProgram();
    screenshot("panel", panel->id);
    type("alp");
    screenshot("panel-filtered", panel->id);
    key("Return");
    ASSERT_TRUE(target.waitForLine("TEXT:alpha note")) << target.output().toStdString();
    EXPECT_TRUE(waitForNoWindow(isPanel));
    // The use is recorded on the store's worker, after the keystroke has gone out.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return query("SELECT count(*) FROM clipboardItem WHERE textContent = 'alpha note' "
                         "AND lastUsedAt IS NOT NULL") == QStringList{"1"};
        },
        timeoutMs));
    // The paste-back is not recorded again: still eight entries, alpha not moved to the top.
    EXPECT_EQ(entryCount(), 8);
    EXPECT_EQ(query("SELECT textContent FROM clipboardItem ORDER BY createdAt DESC LIMIT 1"),
              QStringList{"gamma note"});

    // Down then Return pastes the second newest entry.
    ASSERT_TRUE(openPanelWithHotkey()) << describeProgram();
    key("Down");
    key("Return");
    ASSERT_TRUE(target.waitForLine("TEXT:alpha notebeta note")) << target.output().toStdString();

    // Escape hides the panel; the hot key pressed twice shows it, then hides it.
    ASSERT_TRUE(openPanelWithHotkey()) << describeProgram();
    key("Escape");
    EXPECT_TRUE(waitForNoWindow(isPanel));
    ASSERT_TRUE(openPanelWithHotkey()) << describeProgram();
    key("super+shift+v");
    EXPECT_TRUE(waitForNoWindow(isPanel));
    EXPECT_TRUE(program().isRunning());
}

TEST_F(AppE2E, AFileThatIsNotADatabaseLeavesTheTrayAloneAndTheFileUntouched) {
    QDir().mkpath(dataFolder());
    const QByteArray foreign = "This is somebody else's file, not a history.\n";
    {
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(foreign);
    }
    start();
    ASSERT_TRUE(waitForWindow(isTrayIcon)) << "no tray icon";
    ASSERT_TRUE(QTest::qWaitFor([&] { return program().errors().contains("quillbank.sqlite"); },
                                timeoutMs))
        << program().errors().toStdString();

    copyText("not recorded anywhere");
    // The start-up stopped before the hot key: the program holds no grab on it, so another
    // client can take it, and the key reaches that client instead of opening a panel.
    ForeignClient other;
    EXPECT_TRUE(other.grabInEveryLockState(HotkeyCombo{}));
    key("super+shift+v");
    // --show asks the running copy, which answers from its event loop once the events before it
    // are handled: no panel can be on its way any longer.
    EXPECT_EQ(runProgram({"--show"}).exitCode, 0);
    EXPECT_FALSE(window(isPanel).has_value());
    EXPECT_TRUE(program().isRunning());
    QFile file(databasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), foreign);
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files), QStringList{"quillbank.sqlite"});
}

TEST_F(AppE2E, TheTrayMenuOpensTheSettingsWhereALowerLimitTrimsAtOnce) {
    writePreferences(R"({"historyLimit": 60, "language": "en"})");
    launch();
    for (int i = 1; i <= 12; ++i) {
        copyText(QString("entry number %1").arg(i));
        ASSERT_TRUE(waitForEntryCount(i));
    }

    // A click on the icon in the tray host opens the menu; its second entry, the settings.
    const auto tray = window(isTrayIcon);
    ASSERT_TRUE(tray);
    click(tray->id, 8, 8);
    QTest::qWait(500);
    screenshot("tray-menu");
    key("Down");
    key("Down");
    key("Return");
    const auto settings = waitForWindow(
        [](const ProgramWindow& window) { return window.name == "Quillbank Settings"; });
    ASSERT_TRUE(settings) << describeWindows();
    screenshot("settings", settings->id);

    // The window opens with the keyboard on itself: Tab reaches the recorder, then the limit,
    // whose step down from 60 is 10. The ten entries copied last stay.
    key("Tab");
    key("Tab");
    key("Down");
    EXPECT_TRUE(waitForEntryCount(10)) << entryCount();
    EXPECT_EQ(query("SELECT min(textContent) FROM clipboardItem WHERE textContent LIKE 'entry number _'"),
              QStringList{"entry number 3"});
    QFile preferences(QDir(configFolder()).filePath("preferences.json"));
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    EXPECT_TRUE(preferences.readAll().contains("\"historyLimit\": 10"));
}

TEST_F(AppE2E, AHotKeyHeldByAnotherProgramIsReportedAndTheTrayStillOpensThePanel) {
    ForeignClient other;
    ASSERT_TRUE(other.grabInEveryLockState(HotkeyCombo{}));
    launch();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return program().errors().contains("cannot be registered"); }, timeoutMs))
        << program().errors().toStdString();
    EXPECT_EQ(program().errors().count('\n'), 1) << program().errors().toStdString();

    const auto tray = window(isTrayIcon);
    ASSERT_TRUE(tray);
    click(tray->id, 8, 8);
    QTest::qWait(300);
    key("Down");
    key("Return");
    EXPECT_TRUE(waitForWindow(isPanel)) << describeWindows();
    EXPECT_TRUE(program().isRunning());
}
