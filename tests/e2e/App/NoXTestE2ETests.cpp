// The program on an X server without the XTEST extension, where it cannot send the paste
// keystroke: the chosen entry still goes on the clipboard, and an alert says why it was not
// pasted. The test itself drives the program with events sent from another client, since
// there is no XTEST to press keys with.
#include "ProgramDriver.h"

namespace {

void sendKeys(const QString& window, const QStringList& keys) {
    ProgramDriver::run(SYNTHETIC_INPUT, QStringList{"key", window} + keys);
}

void sendClick(const QString& window, int button) {
    ProgramDriver::run(SYNTHETIC_INPUT, {"click", window, QString::number(button), "4", "4"});
}

class NoXTestE2E : public testing::Test, protected ProgramDriver {};

} // namespace

TEST_F(NoXTestE2E, APasteLeavesTheEntryOnTheClipboardAndShowsTheAlertEachTime) {
    start();
    const auto tray = waitForWindow(isTrayIcon);
    ASSERT_TRUE(tray) << "no tray icon";
    ASSERT_TRUE(QTest::qWaitFor([] { return entryCount() >= 0; }, timeoutMs));
    copyText("waits on the clipboard");
    ASSERT_TRUE(waitForEntryCount(1));
    copyText("something newer");
    ASSERT_TRUE(waitForEntryCount(2));

    const auto isOther = [&](const ProgramWindow& window) {
        return !isTrayIcon(window) && !isPanel(window);
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // The tray icon's menu, its first entry: the panel. A left click opens the menu as a
        // right click does; both are tried.
        sendClick(tray->id, attempt == 0 ? 1 : 3);
        const auto menu = waitForWindow(isOther);
        ASSERT_TRUE(menu) << "no menu; the program shows:\n" << describeWindows();
        // A popup takes keys once the toolkit has set up its grab, a moment after it is mapped.
        QTest::qWait(200);
        sendKeys(menu->id, {"Down", "Return"});
        const auto panel = waitForWindow(isPanel);
        ASSERT_TRUE(panel) << "no panel; the program shows:\n" << describeWindows();
        // Keys go to the focused window: wait until the panel has the focus.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return run("xdotool", {"getactivewindow"}).toULongLong() == panel->id.toULongLong();
            },
            timeoutMs))
            << describeWindows();
        sendKeys(panel->id, {"Down", "Return"});

        const auto alert = waitForWindow(
            [&](const ProgramWindow& window) { return isOther(window) && window.name == "Quillbank"; });
        ASSERT_TRUE(alert) << "no alert; the program shows:\n" << describeWindows();
        EXPECT_EQ(clipboardText(), "waits on the clipboard");
        if (attempt == 0) screenshot("alert-without-xtest");
        // Its second button only closes it.
        sendKeys(alert->id, {"Escape"});
        EXPECT_TRUE(waitForNoWindow(
            [&](const ProgramWindow& window) { return window.id == alert->id; }));
    }
    EXPECT_TRUE(program().isRunning());
    EXPECT_EQ(entryCount(), 2);
}
