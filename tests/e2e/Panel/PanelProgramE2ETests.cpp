// The panel's keys and the tray's history entry in the real program: the built quillbank on Xvfb
// with openbox and a tray host, driven with xdotool and xclip, its database and preferences read
// from outside.
#include "EncodedImage.h"
#include "ProgramDriver.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

class PanelProgramE2E : public testing::Test, protected ProgramDriver {
protected:
    // The panel, open and holding the keyboard.
    std::optional<ProgramWindow> openPanel() {
        key("super+shift+v");
        return waitForActivePanel();
    }
    std::optional<ProgramWindow> waitForActivePanel() {
        const auto panel = waitForWindow(isPanel);
        if (!panel || !QTest::qWaitFor([] { return activeWindowName() == "Quillbank"; }, timeoutMs))
            return std::nullopt;
        return panel;
    }

    static QJsonObject preferences() {
        QFile file(QDir(configFolder()).filePath("preferences.json"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    static QStringList blobFiles() {
        return QDir(QDir(dataFolder()).filePath("blobs")).entryList(QDir::Files);
    }

    void openTrayMenu() {
        const auto tray = window(isTrayIcon);
        ASSERT_TRUE(tray);
        // The menu: a window of the program's that is neither the icon, the panel, the settings
        // (which may be open already) nor the first start's balloon beside the icon, a tooltip of
        // the menu's size.
        const auto isMenu = [](const ProgramWindow& window) {
            return !isTrayIcon(window) && !isPanel(window) && !isSettings(window) &&
                   window.geometry.height() > 40 &&
                   !run("xprop", {"-id", window.id, "_NET_WM_WINDOW_TYPE"})
                        .contains("_NET_WM_WINDOW_TYPE_TOOLTIP");
        };
        // Right after a menu closed, the window that took the keyboard may still hold the
        // pointer when the click comes, and the click is lost: the user clicks again.
        const QDeadlineTimer deadline(timeoutMs);
        bool shown = false;
        while (!shown && !deadline.hasExpired()) {
            click(tray->id, 8, 8);
            shown = QTest::qWaitFor([&] { return window(isMenu).has_value(); }, 3000);
        }
        ASSERT_TRUE(shown) << describeWindows();
    }

    static bool isSettings(const ProgramWindow& window) { return window.name == "Quillbank Settings"; }
};

} // namespace

TEST_F(PanelProgramE2E, ShiftDeleteRemovesTheHighlightedEntryWithItsFileAndThePanelStays) {
    writePreferences(R"({"language": "en"})");
    launch();
    copy("image/png", filledImage({32, 24}, Qt::darkMagenta, "PNG"));
    ASSERT_TRUE(waitForEntryCount(1));
    copyText("keep this one");
    ASSERT_TRUE(waitForEntryCount(2));
    copyText("a password copied by mistake");
    ASSERT_TRUE(waitForEntryCount(3));
    ASSERT_EQ(blobFiles().size(), 1);

    BackgroundProcess& target = startTarget();
    ASSERT_TRUE(openPanel()) << describeProgram();
    key("shift+Delete");
    ASSERT_TRUE(waitForEntryCount(2)) << entryCount();
    EXPECT_TRUE(query("SELECT id FROM clipboardItem WHERE textContent LIKE '%password%'").isEmpty());

    // The last row, the image, goes with its file.
    key("ctrl+End");
    key("shift+Delete");
    ASSERT_TRUE(waitForEntryCount(1)) << entryCount();
    EXPECT_TRUE(QTest::qWaitFor([] { return blobFiles().isEmpty(); }, timeoutMs))
        << blobFiles().join(' ').toStdString();
    EXPECT_EQ(query("SELECT textContent FROM clipboardItem"), QStringList{"keep this one"});
    EXPECT_TRUE(window(isPanel)) << describeWindows();
    screenshot("panel-after-removal");

    // The highlight stayed in place, on what is left, and Return pastes it.
    key("Return");
    EXPECT_TRUE(target.waitForLine("TEXT:keep this one")) << target.output().toStdString();
}

TEST_F(PanelProgramE2E, ThePanelKeepsItsSizeAcrossRestarts) {
    launch();
    const auto panel = openPanel();
    ASSERT_TRUE(panel) << describeWindows();
    ASSERT_EQ(panel->geometry.size(), QSize(520, 440));
    // Its bottom-right corner dragged 80 right and 60 down.
    const QPoint corner = panel->geometry.bottomRight() - QPoint(1, 1);
    run("xdotool", {"mousemove", "--sync", QString::number(corner.x()), QString::number(corner.y()),
                    "mousedown", "1"});
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = corner + QPoint(20, 15) * step;
        run("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    }
    run("xdotool", {"mouseup", "1"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { const auto shown = window(isPanel); return shown && shown->geometry.size() == QSize(600, 500); },
        timeoutMs)) << describeWindows();
    key("Escape");
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            return preferences().value("panelWidth").toInt() == 600 &&
                   preferences().value("panelHeight").toInt() == 500;
        },
        timeoutMs))
        << QJsonDocument(preferences()).toJson().toStdString();

    program().process().kill();
    program().process().waitForFinished();
    launch();
    const auto again = openPanel();
    ASSERT_TRUE(again) << describeWindows();
    EXPECT_EQ(again->geometry.size(), QSize(600, 500));
}

TEST_F(PanelProgramE2E, AStoredSizeLargerThanTheScreenShowsThePanelWithinTheScreen) {
    writePreferences(R"({"panelWidth": 16384, "panelHeight": 16384})");
    launch();
    const auto panel = openPanel();
    ASSERT_TRUE(panel) << describeWindows();
    const QStringList screen = run("xdotool", {"getdisplaygeometry"}).split(' ');
    ASSERT_EQ(screen.size(), 2);
    const QRect root(0, 0, screen[0].toInt(), screen[1].toInt());
    EXPECT_TRUE(root.contains(panel->geometry)) << describeWindows();
    screenshot("panel-stored-size-larger-than-the-screen");
}

TEST_F(PanelProgramE2E, TheShortcutsTheTrayMenuShowsWorkWhileItIsOpen) {
    writePreferences(R"({"language": "en"})");
    launch();
    ASSERT_NO_FATAL_FAILURE(openTrayMenu());
    key("ctrl+comma");
    EXPECT_TRUE(waitForWindow(isSettings)) << describeWindows();

    ASSERT_NO_FATAL_FAILURE(openTrayMenu());
    key("ctrl+q");
    ASSERT_TRUE(program().process().waitForFinished(timeoutMs)) << describeWindows();
    EXPECT_EQ(program().process().exitCode(), 0);
}

TEST_F(PanelProgramE2E, ControlCommaInThePanelOpensTheSettings) {
    writePreferences(R"({"language": "en"})");
    launch();
    ASSERT_TRUE(openPanel()) << describeProgram();
    key("ctrl+comma");
    EXPECT_TRUE(waitForWindow(isSettings)) << describeWindows();
    EXPECT_TRUE(waitForNoWindow(isPanel)) << describeWindows();
}

// The user clicks into another window, which takes the keyboard from the panel, and at once
// presses the hot key: the panel comes back with the keyboard rather than going away.
TEST_F(PanelProgramE2E, TheHotKeyRightAfterAClickElsewhereShowsThePanel) {
    launch();
    startTarget();
    const QString target = run("xdotool", {"getactivewindow"});
    run("xdotool", {"windowmove", "--sync", target, "0", "0"});
    // The middle of the text field, in screen coordinates: a press on the window manager's title
    // bar would not move the focus on every desktop.
    QHash<QString, int> place;
    for (const QString& line : run("xdotool", {"getwindowgeometry", "--shell", target}).split('\n')) {
        const QStringList parts = line.split('=');
        if (parts.size() == 2) place.insert(parts[0], parts[1].toInt());
    }
    const QString x = QString::number(place["X"] + place["WIDTH"] / 2);
    const QString y = QString::number(place["Y"] + place["HEIGHT"] / 2);
    run("xdotool", {"mousemove", "--sync", x, y});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(openPanel()) << describeProgram();
        // The hot key follows as soon as the window manager has given the click's window the
        // focus: well inside the panel's focus-loss delay, but never ahead of the click itself.
        run("xdotool", {"click", "1"});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return run("xdotool", {"getactivewindow"}) == target; }, timeoutMs))
            << describeWindows();
        run("xdotool", {"key", "super+shift+v"});
        ASSERT_TRUE(waitForActivePanel()) << describeWindows();
        key("Escape");
        ASSERT_TRUE(waitForNoWindow(isPanel));
    }
}

// On a Brazilian keyboard the acute accent waits for the next key: Return right after it ends the
// accent in the search field and pastes nothing.
TEST_F(PanelProgramE2E, ReturnAfterADeadKeyIsTheSearchFieldsOnABrazilianKeyboard) {
    run("setxkbmap", {"br"});
    launch();
    copyText("first");
    ASSERT_TRUE(waitForEntryCount(1));
    BackgroundProcess& target = startTarget();
    ASSERT_TRUE(openPanel()) << describeProgram();
    key("dead_acute");
    key("Return");
    // The panel is still there and nothing was pasted: an accented letter then composes.
    key("dead_acute");
    key("e");
    ASSERT_TRUE(waitForActivePanel()) << describeWindows();
    key("Return");
    // "é" matches nothing: Return commits nothing; the panel stays.
    EXPECT_TRUE(waitForActivePanel());
    key("BackSpace");
    key("Return");
    EXPECT_TRUE(target.waitForLine("TEXT:first")) << target.output().toStdString();
}
