// Clipboard owners that make the capture's life hard: one that answers late or never, one with a
// large content, and our own paste-backs racing other clients' copies.
#include "CaptureE2EFixture.h"
#include "Platform/PasteboardContents.h"
#include "Platform/PasteboardType.h"
#include "Storage/FilePathCoding.h"

#include <QRandomGenerator>

namespace {

QString hashOf(const QByteArray& bytes) {
    return PasteboardClassifier::sha256Hex(bytes);
}

} // namespace

TEST_F(CaptureE2E, OwnerAnsweringLateIsReadWhileTheMainThreadRunsOn) {
    Client owner(CAPTURE_E2E_OWNER, {"answered late"});
    ASSERT_TRUE(owner.waitForLine("OWNED"));
    // The request is seen here only while the main thread is free to run its event loop, and
    // the answer, given then, comes in time for the read that is waiting for it.
    ASSERT_TRUE(owner.waitForLine("ASKED"));
    owner.write("answer\n");

    const auto item = waitForEntry(hashOf("answered late"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->textContent, QString("answered late"));
}

TEST_F(CaptureE2E, OwnerThatNeverAnswersCostsOnlyItsOwnChange) {
    Client owner(CAPTURE_E2E_OWNER, {"never answered"});
    ASSERT_TRUE(owner.waitForLine("ASKED"));
    // The panel's catch-up capture does not wait for it.
    monitor->captureNow();

    copy("UTF8_STRING", "copied after the silent owner");
    EXPECT_TRUE(waitForEntry(hashOf("copied after the silent owner")));

    const QList<ClipboardItem> items = temp.store->recentItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].textContent, QString("copied after the silent owner"));
}

TEST_F(CaptureE2E, OwnerThatNeverStopsSendingDoesNotHoldUpTheExit) {
    Client owner(CAPTURE_E2E_OWNER, {"--endless", "piece "});
    ASSERT_TRUE(owner.waitForLine("SENDING"));

    // Returns, while the owner goes on sending: the program can quit.
    service.reset();
    monitor.reset();
}

TEST_F(CaptureE2E, ReadOfAnOwnerThatNeverEndsItsTransferStopsAtItsBounds) {
    // Pieces of 60,000 bytes, about 3 MB a second.
    Client owner(CAPTURE_E2E_OWNER, {"--endless", QString(60000, 'p')});
    ASSERT_TRUE(owner.waitForLine("OWNED"));
    struct Case {
        const char* name;
        ClipboardReader::Limits limits;
        ClipboardReader::Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"bytes", {.maxBytes = 1 << 20}, ClipboardReader::Outcome::tooLarge},
        {"time",
         {.maxDuration = std::chrono::milliseconds(1500)},
         ClipboardReader::Outcome::tooSlow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XcbClipboardReader reader(c.limits);
        std::optional<QByteArray> text = QByteArray("not read");
        EXPECT_EQ(reader.read([&](PasteboardContents& contents) { text = contents.string(); }),
                  c.outcome);
        // What had come is dropped, not handed on.
        EXPECT_EQ(text, std::nullopt);
    }
}

TEST_F(CaptureE2E, LargeCopyArrivesWhole) {
    // Far above what one property holds: the owner hands it over in pieces.
    QByteArray image(24 << 20, Qt::Uninitialized);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(image.data()), image.size() / 4);
    image.replace(0, 4, QByteArray("\x89PNG", 4));

    copy("image/png", image);

    const auto item = waitForEntry(hashOf(image));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type, ClipboardItemType::image);
    EXPECT_EQ(temp.store->blobData(*item), image);
}

TEST_F(CaptureE2E, OwnWritesAreNeverRecordedAgainWhileOthersCopy) {
    std::vector<ClipboardItem> entries;
    for (int i = 0; i < 4; ++i)
        entries.push_back(storedText(QString("entry %1").arg(i)));

    // Every order of our writes and other clients' copies and exits that a busy desktop makes,
    // with the ticks of the monitor falling anywhere between them.
    int copies = 0;
    for (int round = 0; round < 24; ++round) {
        const QByteArray text = QString("other %1").arg(++copies).toUtf8();
        switch (round % 3) {
        case 0: // another copy, seen, then ours at once
            copy("UTF8_STRING", text);
            break;
        case 1: { // another copy racing ours
            Client& racing = startCopy("UTF8_STRING", text);
            service->writeToPasteboard(entries[size_t(round) % entries.size()]);
            // Whichever came first, the race is over once the other copy has lost the
            // clipboard to ours (xclip then ends) or taken it after ours.
            const qint64 afterOurs = pasteboard->changeCount();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return racing.hasEnded() || pasteboard->changeCount() > afterOurs; },
                timeoutMs));
            continue;
        }
        case 2: { // the other owner goes away just before our write
            const qint64 before = pasteboard->changeCount();
            Client& other = startCopy("UTF8_STRING", text);
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return pasteboard->changeCount() > before; }, timeoutMs));
            other.kill();
            break;
        }
        }
        service->writeToPasteboard(entries[size_t(round) % entries.size()]);
        // Now and then the main thread turns before the next copy, now and then it does not.
        if (round % 4 == 0)
            QCoreApplication::processEvents();
    }
    // Its notice comes after every earlier one, and its read after every earlier read.
    copy("UTF8_STRING", "copied at the end");
    ASSERT_TRUE(waitForEntry(hashOf("copied at the end")));

    for (const ClipboardItem& entry : entries) {
        const auto now = entryWithHash(entry.contentHash);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->createdAt, entry.createdAt) << entry.textContent->toStdString();
    }
}

TEST_F(CaptureE2E, FileEntryPastesAsFilesAndAsPaths) {
    const QList<QUrl> urls = {QUrl::fromLocalFile(temp.folder.filePath("a.txt")),
                              QUrl::fromLocalFile(temp.folder.filePath("b c é.txt"))};
    const QString text = FilePathCoding::encode(urls);
    const ClipboardItem item =
        temp.store->add(NewClip{ClipboardItemType::file, text.toUtf8(), std::nullopt, std::nullopt,
                                hashOf(text.toUtf8())},
                        QDateTime::currentDateTimeUtc());

    service->writeToPasteboard(item);

    EXPECT_EQ(readAsOtherClient("x-special/gnome-copied-files"),
              "copy\n" + urls[0].toEncoded() + "\n" + urls[1].toEncoded());
    EXPECT_EQ(readAsOtherClient(PasteboardType::fileURLs),
              urls[0].toEncoded() + "\r\n" + urls[1].toEncoded() + "\r\n");
    // A text field or a terminal is given the paths, not the URIs.
    for (const QString target : {"UTF8_STRING", "text/plain"}) {
        EXPECT_EQ(readAsOtherClient(target).toStdString(),
                  (urls[0].toLocalFile() + "\n" + urls[1].toLocalFile()).toStdString())
            << target.toStdString();
    }
}
