#include "Platform/PasteboardType.h"
#include "Platform/X11/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

// On Qt's in-process clipboard; the X11 clipboard is exercised end to end.

namespace {

// Another application's copy, as the clipboard shows it to us.
void copyElsewhere(const QMap<QString, QByteArray>& formats) {
    auto* mime = new QMimeData;
    for (auto it = formats.begin(); it != formats.end(); ++it)
        mime->setData(it.key(), it.value());
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

// What the clipboard offers now.
const QMimeData& offered() {
    return *QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

} // namespace

TEST(QtPasteboard, ClearAndTheWritesAfterItRaiseTheCountOnce) {
    QtPasteboard pasteboard;
    const qint64 before = pasteboard.changeCount();

    pasteboard.clearContents();
    pasteboard.setData("{\\rtf1 x}", PasteboardType::rtf);
    pasteboard.setString("x");

    EXPECT_EQ(pasteboard.changeCount(), before + 1);
    EXPECT_EQ(offered().text(), QString("x"));
    EXPECT_EQ(offered().data(PasteboardType::rtf), QByteArray("{\\rtf1 x}"));

    pasteboard.clearContents();
    EXPECT_EQ(pasteboard.changeCount(), before + 2);
    EXPECT_EQ(offered().formats(), QStringList());
}

TEST(QtPasteboard, WriteAfterAnotherCopyBeginsNewContent) {
    QtPasteboard pasteboard;
    pasteboard.clearContents();
    pasteboard.setString("ours");
    copyElsewhere({{"text/plain", "theirs"}, {"image/png", "png"}});
    const qint64 afterTheirs = pasteboard.changeCount();

    pasteboard.setData("%PDF", PasteboardType::pdf);

    EXPECT_EQ(pasteboard.changeCount(), afterTheirs + 1);
    EXPECT_EQ(offered().formats(), QStringList{PasteboardType::pdf});
    EXPECT_EQ(offered().data(PasteboardType::pdf), QByteArray("%PDF"));
}

TEST(QtPasteboard, ChangesByOthersRaiseTheCount) {
    QtPasteboard pasteboard;
    const qint64 before = pasteboard.changeCount();
    copyElsewhere({{"text/plain", "a"}});
    copyElsewhere({{"text/plain", "a"}});
    EXPECT_EQ(pasteboard.changeCount(), before + 2);
}

TEST(QtPasteboard, WritesFilesForFileManagersAndTextFieldsAndAnEmptyString) {
    QtPasteboard pasteboard;
    const QList<QUrl> files = {QUrl::fromLocalFile("/tmp/x"), QUrl::fromLocalFile("/tmp/é y")};
    pasteboard.clearContents();
    pasteboard.writeFileURLs(files);
    pasteboard.setString("");

    EXPECT_EQ(offered().urls(), files);
    EXPECT_EQ(offered().data(PasteboardType::gnomeCopiedFiles),
              QByteArray("copy\nfile:///tmp/x\nfile:///tmp/%C3%A9%20y"));
    EXPECT_TRUE(offered().hasText());
    EXPECT_EQ(offered().text(), QString(""));
}

TEST(QtPasteboard, FileNamesThatAreNotUtf8GoOutByteForByte) {
    QtPasteboard pasteboard;
    const QList<QUrl> files = {QUrl::fromEncoded("file:///tmp/caf%E9.txt"),
                               QUrl::fromLocalFile("/tmp/é")};
    pasteboard.clearContents();
    pasteboard.writeFileURLs(files);

    EXPECT_EQ(offered().data(PasteboardType::fileURLs),
              QByteArray("file:///tmp/caf%E9.txt\r\nfile:///tmp/%C3%A9\r\n"));
    EXPECT_EQ(offered().data(PasteboardType::gnomeCopiedFiles),
              QByteArray("copy\nfile:///tmp/caf%E9.txt\nfile:///tmp/%C3%A9"));
}
