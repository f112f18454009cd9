// The capture and the paste-back on a real X server (Xvfb with openbox): copies made by other X
// clients land in a real store, and a chosen entry is pasted into another client's text field.
#include "CaptureE2EFixture.h"
#include "EncodedImage.h"
#include "Platform/PasteboardType.h"
#include "Storage/FilePathCoding.h"

TEST_F(CaptureE2E, EachKindCopiedByAnotherClientIsRecorded) {
    startTarget();
    const QString fileA = temp.folder.filePath("a.txt");
    const QString fileB = temp.folder.filePath("b c.txt");
    // Links and comment lines are not files.
    const QByteArray uriList = QUrl::fromLocalFile(fileA).toEncoded() +
                               "\r\n# a comment\r\nhttps://example.org/page\r\n" +
                               QUrl::fromLocalFile(fileB).toEncoded() + "\r\n";
    const QString fileText =
        FilePathCoding::encode({QUrl::fromLocalFile(fileA), QUrl::fromLocalFile(fileB)});
    // A file manager that offers only its own form: "copy" or "cut", then one URI a line.
    const QString fileC = temp.folder.filePath("c.txt");
    const QByteArray copiedFiles = "cut\n" + QUrl::fromLocalFile(fileC).toEncoded();
    const QString copiedText = FilePathCoding::encode({QUrl::fromLocalFile(fileC)});
    const QByteArray text = QString("olá, café ✓\n").toUtf8();
    // Stored as the decoder makes it: each broken sequence a U+FFFD, no mark at the start.
    const QByteArray brokenText = "\xEF\xBB\xBFol\xC3 \xFF caf\xE9 \xED\xA0\x80 end \xE2\x82";
    const QString brokenDecoded = QString::fromUtf8(brokenText);
    const QByteArray rtf = "{\\rtf1\\ansi Hello world}";
    const QByteArray otherRtf = "{\\rtf1\\ansi Other name}";
    const QByteArray png = filledImage({8, 8}, Qt::darkCyan, "PNG");
    const QByteArray tiff = QByteArray("II*\0\x08\0\0\0tiff", 12);
    const QByteArray pdf = "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n";

    struct Case {
        QString target;
        QByteArray bytes;
        ClipboardItemType type;
        std::optional<QString> text;
        bool hasBlob;
        QByteArray hashInput;
    };
    const std::vector<Case> cases = {
        {"UTF8_STRING", text, ClipboardItemType::text, QString::fromUtf8(text), false, text},
        {"UTF8_STRING", brokenText, ClipboardItemType::text, brokenDecoded, false,
         brokenDecoded.toUtf8()},
        {"text/plain;charset=utf-8", "named by MIME type", ClipboardItemType::text,
         "named by MIME type", false, "named by MIME type"},
        {"STRING", "caf\xe9 in Latin-1", ClipboardItemType::text, "café in Latin-1", false,
         QString("café in Latin-1").toUtf8()},
        {"text/rtf", rtf, ClipboardItemType::rtf, "Hello world", true, rtf},
        {"application/rtf", otherRtf, ClipboardItemType::rtf, "Other name", true, otherRtf},
        {"image/png", png, ClipboardItemType::image, std::nullopt, true, png},
        {"image/tiff", tiff, ClipboardItemType::image, std::nullopt, true, tiff},
        {"application/pdf", pdf, ClipboardItemType::pdf, std::nullopt, true, pdf},
        {"text/uri-list", uriList, ClipboardItemType::file, fileText, false, fileText.toUtf8()},
        {"x-special/gnome-copied-files", copiedFiles, ClipboardItemType::file, copiedText, false,
         copiedText.toUtf8()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        copy(c.target, c.bytes);
        const auto item = waitForEntry(PasteboardClassifier::sha256Hex(c.hashInput));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->type, c.type);
        EXPECT_EQ(item->textContent, c.text);
        EXPECT_EQ(item->sourceApp, targetIdentifier);
        EXPECT_EQ(item->sizeBytes, c.hasBlob ? c.bytes.size() : c.hashInput.size());
        EXPECT_EQ(temp.store->blobData(*item),
                  c.hasBlob ? std::optional<QByteArray>(c.bytes) : std::nullopt);
    }
    EXPECT_EQ(temp.store->recentItems().size(), qsizetype(cases.size()));
}

TEST_F(CaptureE2E, PasswordMarkedSecretIsNeverStored) {
    const qint64 before = pasteboard->changeCount();
    Client owner(CAPTURE_E2E_HELPER, {"secret", "hunter2"});
    ASSERT_TRUE(owner.waitForLine("OWNED"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pasteboard->changeCount() > before; }, timeoutMs));
    ASSERT_EQ(readAsOtherClient("UTF8_STRING"), QByteArray("hunter2"));

    monitor->captureNow();
    copy("UTF8_STRING", "after the password");
    ASSERT_TRUE(waitForEntry(PasteboardClassifier::sha256Hex("after the password")));

    const QList<ClipboardItem> items = temp.store->recentItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].textContent, QString("after the password"));
}

TEST_F(CaptureE2E, OwnWriteRaisesTheCountOnceAndReachesOtherClients) {
    const qint64 before = pasteboard->changeCount();
    pasteboard->clearContents();
    pasteboard->setData("{\\rtf1 ours}", PasteboardType::rtf);
    pasteboard->setString("ours");
    EXPECT_EQ(pasteboard->changeCount(), before + 1);

    // What another client reads is what we wrote after the clear.
    EXPECT_EQ(readAsOtherClient("text/rtf"), QByteArray("{\\rtf1 ours}"));
    EXPECT_EQ(readAsOtherClient("UTF8_STRING"), QByteArray("ours"));

    // Told of the write, the monitor records nothing, whatever notices of earlier owners
    // arrive after it. The next copy's notice comes after all of them.
    monitor->markSelfWrite(pasteboard->changeCount());
    monitor->captureNow();
    copy("UTF8_STRING", "copied after our write");
    ASSERT_TRUE(waitForEntry(PasteboardClassifier::sha256Hex("copied after our write")));
    EXPECT_EQ(temp.store->recentItems().size(), 1);
}

TEST_F(CaptureE2E, PasteReachesTheApplicationThatWasInFrontAndIsNotRecordedAgain) {
    const ClipboardItem item = pasteIntoTargetBehindOwnWindow("from the history");

    monitor->captureNow();
    // The use is recorded on the store's worker.
    ASSERT_TRUE(storeQueue->waitUntilIdle(std::chrono::milliseconds(timeoutMs)));
    const QList<ClipboardItem> items = temp.store->recentItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].createdAt, item.createdAt);
    EXPECT_TRUE(items[0].lastUsedAt.has_value());

    // The next copy elsewhere is recorded as usual.
    copy("UTF8_STRING", "copied after the paste");
    EXPECT_TRUE(waitForEntry(PasteboardClassifier::sha256Hex("copied after the paste")));
}

TEST_F(CaptureE2E, PasteArrivesAsPlainCtrlVWhileShiftIsStillHeld) {
    Client& target = startTarget();
    const RunningApplication previousApp = *workspace->frontmostApplication();
    const QByteArray rtf = "{\\rtf1\\ansi {\\b Bold} text}";
    const ClipboardItem item =
        temp.store->add(NewClip{ClipboardItemType::rtf, QByteArray("Bold text"), rtf, std::nullopt,
                                PasteboardClassifier::sha256Hex(rtf)},
                        QDateTime::currentDateTimeUtc());
    // Shift+Return chose the entry, and Shift is not up yet.
    ASSERT_EQ(QProcess::execute("xdotool", {"keydown", "shift"}), 0);

    ASSERT_EQ(service->paste(item, previousApp), PasteService::Outcome::pasted);

    EXPECT_TRUE(target.waitForLine("TEXT:Bold text"));
    QProcess::execute("xdotool", {"keyup", "shift"});
}
