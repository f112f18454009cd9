#include "TrayProbe.h"

#include "App/StatusBarController.h"

#include <QApplication>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

TEST(TrayLateHost, IconDocksWhenATrayStartsLater) {
    StatusBarController controller;
    QTest::qWait(500);
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_FALSE(TrayProbe::isDockedInTray(QApplication::applicationName()));

    QProcess tray;
    tray.start("trayer",
               {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
    ASSERT_TRUE(tray.waitForStarted());
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return TrayProbe::isDockedInTray(QApplication::applicationName()); }, 15000));
    EXPECT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    TrayProbe::screenshot("tray-late-host");

    tray.terminate();
    tray.waitForFinished();
}
