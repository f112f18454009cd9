#include "Capture/ClipStoreQueue.h"
#include "Capture/PasteboardClassifier.h"
#include "HeldDatabase.h"
#include "TempHistoryStore.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

NewClip textClip(const QString& text) {
    return NewClip{ClipboardItemType::text, text.toUtf8(), std::nullopt, std::nullopt,
                   PasteboardClassifier::sha256Hex(text.toUtf8())};
}

} // namespace

TEST(ClipStoreQueue, WhileTheDatabaseIsHeldOnlyTheNewestCopiesWaitAndTheDropIsTold) {
    // Five copies of the same size; either bound keeps two of them.
    // A text is held in UTF-8.
    const qint64 clipBytes = QByteArray("copy 1").size();
    const std::vector<std::pair<const char*, ClipStoreQueue::Bounds>> cases = {
        {"by count", {.maxClips = 2}},
        {"by size", {.maxBytes = 2 * clipBytes}},
    };
    for (const auto& [name, bounds] : cases) {
        SCOPED_TRACE(name);
        TempHistoryStore temp;
        testing::internal::CaptureStderr();
        {
            ClipStoreQueue queue(temp.store, bounds);
            {
                HeldDatabase held(temp.folder.filePath("quillbank.sqlite"));
                ASSERT_TRUE(held.isHeld());
                const QDateTime start = QDateTime::currentDateTimeUtc();
                for (int i = 1; i <= 5; ++i)
                    queue.enqueue(textClip(QString("copy %1").arg(i)), start.addMSecs(i), 500);
            }
            EXPECT_TRUE(queue.waitUntilIdle(std::chrono::seconds(10)));
        }
        const QString told = QString::fromStdString(testing::internal::GetCapturedStderr());

        const QList<ClipboardItem> items = temp.store->recentItems();
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items[0].textContent, QString("copy 5"));
        // The other is the one the store had in its hands when the bound was reached, which
        // depends on when its thread woke: any copy but the newest. The rest were dropped.
        const QStringList olderCopies = {"copy 1", "copy 2", "copy 3", "copy 4"};
        const QString older = items[1].textContent.value_or(QString());
        EXPECT_TRUE(olderCopies.contains(older)) << older.toStdString();
        EXPECT_EQ(told.count('\n'), 1) << told.toStdString();
        EXPECT_TRUE(told.startsWith("quillbank: 3 copies were not recorded")) << told.toStdString();
    }
}

TEST(ClipStoreQueue, GivesUpOnAHeldDatabaseAtTheShutdownAndSaysWhatWasLost) {
    TempHistoryStore temp;
    HeldDatabase held(temp.folder.filePath("quillbank.sqlite"));
    ASSERT_TRUE(held.isHeld());
    testing::internal::CaptureStderr();
    {
        ClipStoreQueue queue(temp.store);
        for (int i = 1; i <= 3; ++i)
            queue.enqueue(textClip(QString("copy %1").arg(i)), QDateTime::currentDateTimeUtc(),
                          500);
    }
    const QString told = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(told, "quillbank: 3 copies were not recorded: another program held the history "
                    "database until Quillbank quit\n");
}

TEST(ClipStoreQueue, ALoweredLimitTrimsAfterTheCopiesWaitingWithTheOldOneAndIsNeverDropped) {
    TempHistoryStore temp;
    testing::internal::CaptureStderr();
    {
        ClipStoreQueue queue(temp.store, {.maxClips = 2});
        {
            HeldDatabase held(temp.folder.filePath("quillbank.sqlite"));
            ASSERT_TRUE(held.isHeld());
            const QDateTime start = QDateTime::currentDateTimeUtc();
            // The copies carry the old limit; the lowered one comes after them, and the bound
            // of two clips must not push the trim out.
            queue.enqueue(textClip("copy 1"), start.addMSecs(1), 500);
            queue.enqueue(textClip("copy 2"), start.addMSecs(2), 500);
            queue.enqueueTrim(1);
            queue.enqueue(textClip("copy 3"), start.addMSecs(3), 500);
        }
        EXPECT_TRUE(queue.waitUntilIdle(std::chrono::seconds(10)));
    }
    const QString told = QString::fromStdString(testing::internal::GetCapturedStderr());

    // One of the first two copies was dropped for the bound (the first, unless the store had it
    // in hand already); the trim to one ran after the other, then the newest was added.
    const QList<ClipboardItem> items = temp.store->recentItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].textContent, QString("copy 3"));
    EXPECT_TRUE(items[1].textContent == QString("copy 2") ||
                items[1].textContent == QString("copy 1"));
    EXPECT_TRUE(told.startsWith("quillbank: 1 copy was not recorded")) << told.toStdString();
}

// A copy lost for another reason than a busy database is not lost without a word.
TEST(ClipStoreQueue, ACopyThatCannotBeStoredIsToldWithTheReason) {
    TempHistoryStore temp;
    const QString path = temp.folder.filePath("quillbank.sqlite");
    ASSERT_TRUE(QFile::remove(path));
    {
        QFile foreign(path);
        ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
        foreign.write("someone else's file, not a history");
    }
    testing::internal::CaptureStderr();
    {
        ClipStoreQueue queue(temp.store);
        queue.enqueue(textClip("lost"), QDateTime::currentDateTimeUtc(), 500);
        EXPECT_TRUE(queue.waitUntilIdle(std::chrono::seconds(10)));
    }
    const QString told = QString::fromStdString(testing::internal::GetCapturedStderr());
    const QStringList lines = told.split('\n').filter("quillbank: a copy was not recorded: ");
    ASSERT_EQ(lines.size(), 1) << told.toStdString();
    EXPECT_TRUE(lines[0].contains("file is not a database")) << told.toStdString();
}
