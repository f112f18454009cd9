#include "Capture/ClipStoreQueue.h"
#include "Capture/PasteboardClassifier.h"
#include "HeldDatabase.h"
#include "TempHistoryStore.h"

#include <QFile>
#include <QUuid>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

NewClip textClip(const QString& text) {
    return NewClip{ClipboardItemType::text, text.toUtf8(), std::nullopt, std::nullopt,
                   PasteboardClassifier::sha256Hex(text.toUtf8())};
}

constexpr int timeoutMs = 10000;

// A history in a temporary folder, with the pending-removals file of its queues beside it.
struct QueuedHistory {
    QString databasePath() const { return temp.folder.filePath("quillbank.sqlite"); }
    QString pendingPath() const { return temp.folder.filePath("pending-removals"); }

    std::unique_ptr<ClipStoreQueue> makeQueue() {
        return std::make_unique<ClipStoreQueue>(temp.store, ClipStoreQueue::Bounds{},
                                                pendingPath());
    }

    QString addText(const QString& text) {
        return temp.store->add(textClip(text), QDateTime::currentDateTimeUtc()).id;
    }

    // The texts of the stored entries, newest first.
    QStringList storedTexts() {
        QStringList texts;
        for (const ClipboardItem& item : temp.store->recentItems())
            texts << item.textContent.value_or("<none>");
        return texts;
    }

    QByteArray pendingFile() const {
        QFile file(pendingPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }

    // The queue has met the held database: it keeps the removals it holds in the file.
    bool waitForPendingFile() {
        return QTest::qWaitFor([&] { return QFile::exists(pendingPath()); }, timeoutMs);
    }

    TempHistoryStore temp;
};

// What a removal's `done` was told, from the queue's thread.
struct Answers {
    std::mutex mutex;
    QList<bool> given;
    ClipStoreQueue::RemovalDone callback() {
        return [this](bool removed) {
            const std::lock_guard lock(mutex);
            given.append(removed);
        };
    }
    QList<bool> taken() {
        const std::lock_guard lock(mutex);
        return given;
    }
};

} // namespace

// Shift+Delete and Clear History while another process holds the database for longer than the
// store's busy wait: the removal waits, in its place, and is done once the database answers.
TEST(StoreQueueRemoval, ARemovalWaitsForAHeldDatabaseAndIsDoneOnceItAnswers) {
    struct Case {
        const char* name;
        bool clear;
        QStringList left;
    };
    for (const Case& c : {Case{"one entry", false, {"kept"}}, Case{"the whole history", true, {}}}) {
        SCOPED_TRACE(c.name);
        QueuedHistory history;
        history.addText("kept");
        const QString removed = history.addText("removed");
        const auto queue = history.makeQueue();
        Answers answers;
        {
            HeldDatabase held(history.databasePath());
            ASSERT_TRUE(held.isHeld());
            if (c.clear)
                queue->enqueueClear(answers.callback());
            else
                queue->enqueueRemoval(removed, answers.callback());
            ASSERT_TRUE(history.waitForPendingFile()) << "answered: " << answers.taken().size();
            EXPECT_EQ(answers.taken(), QList<bool>{});
            EXPECT_EQ(QFile::permissions(history.pendingPath()),
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.taken().isEmpty(); }, timeoutMs));
        EXPECT_EQ(answers.taken(), QList<bool>{true});
        EXPECT_EQ(history.storedTexts(), c.left);
        ASSERT_TRUE(queue->waitUntilIdle(std::chrono::milliseconds(timeoutMs)));
        // Done: nothing is left for the next start.
        EXPECT_FALSE(QFile::exists(history.pendingPath())) << history.pendingFile().constData();
    }
}

// What was copied before a Clear History goes with it, also a copy that waits for the database;
// what is copied after it stays. A copy that waited is not reported as lost.
TEST(StoreQueueRemoval, AClearTakesTheCopiesGivenBeforeItAndKeepsTheOnesAfter) {
    QueuedHistory history;
    history.addText("stored before");
    const auto queue = history.makeQueue();
    testing::internal::CaptureStderr();
    {
        HeldDatabase held(history.databasePath());
        ASSERT_TRUE(held.isHeld());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        queue->enqueue(textClip("waiting before"), now, 500);
        queue->enqueue(textClip("stored before"), now.addMSecs(1), 500);
        queue->enqueueClear();
        queue->enqueue(textClip("copied after"), now.addMSecs(2), 500);
        ASSERT_TRUE(history.waitForPendingFile());
    }
    ASSERT_TRUE(queue->waitUntilIdle(std::chrono::milliseconds(timeoutMs)));
    const QString told = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(history.storedTexts(), QStringList{"copied after"});
    EXPECT_FALSE(told.contains("not recorded")) << told.toStdString();
}

// The program ends while the database is still held: the removals are done at the next start,
// before anything else, and only once.
TEST(StoreQueueRemoval, RemovalsLeftAtTheEndAreDoneAtTheNextStartAndOnlyOnce) {
    struct Case {
        const char* name;
        bool clear;
        QStringList leftAfterStart;
    };
    for (const Case& c : {Case{"one entry", false, {"third", "first"}},
                          Case{"then the whole history", true, {}}}) {
        SCOPED_TRACE(c.name);
        QueuedHistory history;
        history.addText("first");
        const QString second = history.addText("second");
        history.addText("third");
        {
            HeldDatabase held(history.databasePath());
            ASSERT_TRUE(held.isHeld());
            const auto queue = history.makeQueue();
            queue->enqueueRemoval(second);
            if (c.clear)
                queue->enqueueClear();
            ASSERT_TRUE(history.waitForPendingFile());
        }
        EXPECT_EQ(history.storedTexts(), (QStringList{"third", "second", "first"}));

        {
            const auto nextStart = history.makeQueue();
            ASSERT_TRUE(nextStart->waitUntilIdle(std::chrono::milliseconds(timeoutMs)));
            EXPECT_EQ(history.storedTexts(), c.leftAfterStart);
            EXPECT_FALSE(QFile::exists(history.pendingPath())) << history.pendingFile().constData();
            nextStart->enqueue(textClip("copied later"), QDateTime::currentDateTimeUtc(), 500);
        }
        const auto startAfterThat = history.makeQueue();
        ASSERT_TRUE(startAfterThat->waitUntilIdle(std::chrono::milliseconds(timeoutMs)));
        EXPECT_EQ(history.storedTexts().first(), "copied later");
    }
}

TEST(StoreQueueRemoval, APendingRemovalsFileThatIsNoSuchListIsSetAsideAndRemovesNothing) {
    QueuedHistory history;
    history.addText("kept");
    const QList<QByteArray> contents = {
        "DROP TABLE clipboardItem\n",
        "*\nnot-an-id\n",
        // A lower-case id is not one the store writes.
        QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toLatin1() + "\n",
    };
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.constData());
        {
            QFile file(history.pendingPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        testing::internal::CaptureStderr();
        {
            const auto queue = history.makeQueue();
            ASSERT_TRUE(queue->waitUntilIdle(std::chrono::milliseconds(timeoutMs)));
        }
        const QString told = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(history.storedTexts(), QStringList{"kept"});
        EXPECT_FALSE(QFile::exists(history.pendingPath()));
        QFile broken(history.pendingPath() + ".broken");
        ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
        EXPECT_EQ(broken.readAll(), content);
        EXPECT_TRUE(told.startsWith("quillbank: the removals left undone at the last run cannot "
                                    "be read from "))
            << told.toStdString();
    }
}
