// What the paste-back puts on the real clipboard, and what it refuses to: file names that are not
// UTF-8, and entries whose stored bytes were damaged behind the program's back.
#include "EncodedImage.h"
#include "ProgramDriver.h"

namespace {

class PasteBackE2E : public testing::Test, protected ProgramDriver {
protected:
    void SetUp() override { launch(); }

    // The panel's second entry, chosen with the keyboard.
    void pasteSecondEntry() {
        key("super+shift+v");
        ASSERT_TRUE(waitForWindow(isPanel)) << describeWindows();
        key("Down");
        key("Return");
        ASSERT_TRUE(waitForNoWindow(isPanel));
    }

    static QString clipboardTarget(const QString& target) {
        return run("xclip", {"-selection", "clipboard", "-t", target, "-o"});
    }
};

} // namespace

TEST_F(PasteBackE2E, FileNamesThatAreNotUtf8GoBackByteForByte) {
    const QByteArray uris = "file:///tmp/caf%E9.txt\r\nfile:///tmp/%C3%A9t%E9 x\r\n";
    copy("text/uri-list", uris);
    ASSERT_TRUE(waitForEntryCount(1));
    copyText("copied last");
    ASSERT_TRUE(waitForEntryCount(2));

    pasteSecondEntry();

    ASSERT_TRUE(QTest::qWaitFor([] { return clipboardText() != "copied last"; }, timeoutMs));
    EXPECT_EQ(clipboardTarget("text/uri-list").toStdString(),
              "file:///tmp/caf%E9.txt\r\nfile:///tmp/%C3%A9t%E9%20x");
    EXPECT_EQ(clipboardTarget("x-special/gnome-copied-files").toStdString(),
              "copy\nfile:///tmp/caf%E9.txt\nfile:///tmp/%C3%A9t%E9%20x");
}

TEST_F(PasteBackE2E, ADamagedEntryIsNotPastedAndTheUserIsTold) {
    const QByteArray png = filledImage({8, 8}, Qt::darkRed, "PNG");
    copy("image/png", png);
    ASSERT_TRUE(waitForEntryCount(1));
    copyText("on the clipboard");
    ASSERT_TRUE(waitForEntryCount(2));
    const QStringList blob = query("SELECT contentPath FROM clipboardItem WHERE type = 'image'");
    ASSERT_EQ(blob.size(), 1);
    QFile file(QDir(dataFolder()).filePath("blobs/" + blob.first()));
    ASSERT_TRUE(file.resize(png.size() / 2));

    pasteSecondEntry();

    ASSERT_TRUE(QTest::qWaitFor([&] { return program().errors().contains("was not pasted"); },
                                timeoutMs))
        << program().errors().toStdString();
    // The balloon: a window of the program that is neither its tray icon nor its panel.
    const auto balloon = waitForWindow([](const ProgramWindow& window) {
        return !isTrayIcon(window) && !isPanel(window);
    });
    EXPECT_TRUE(balloon) << describeWindows();
    screenshot("damaged-entry-balloon");
    EXPECT_EQ(clipboardText(), "on the clipboard");
    EXPECT_EQ(query("SELECT count(*) FROM clipboardItem WHERE lastUsedAt IS NOT NULL"),
              QStringList{"0"});

    // The same image copied again repairs the entry, which then pastes.
    copy("image/png", png);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return query("SELECT type FROM clipboardItem ORDER BY createdAt DESC LIMIT 1") ==
                   QStringList{"image"};
        },
        timeoutMs));
    copyText("on the clipboard again");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return query("SELECT type FROM clipboardItem ORDER BY createdAt DESC LIMIT 1") ==
                   QStringList{"text"};
        },
        timeoutMs));
    pasteSecondEntry();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return clipboardTarget("TARGETS").split('\n').contains("image/png"); }, timeoutMs));
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
    ASSERT_TRUE(xclip.waitForFinished(timeoutMs));
    EXPECT_EQ(xclip.readAllStandardOutput(), png);
}
