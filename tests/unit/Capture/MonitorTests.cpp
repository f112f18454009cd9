#include "Capture/ClipboardMonitor.h"
#include "CaptureFakes.h"
#include "Platform/PasteboardType.h"
#include "TempHistoryStore.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class MonitorTest : public testing::Test {
protected:
    std::unique_ptr<ClipboardMonitor> makeMonitor(double pollInterval = 0.3) {
        return std::make_unique<ClipboardMonitor>(temp.store, pasteboard, reader, workspace,
                                                  pollInterval);
    }

    // The texts of the stored entries, newest first.
    QStringList storedTexts() {
        QStringList texts;
        for (const ClipboardItem& item : temp.store->recentItems())
            texts << item.textContent.value_or("<none>");
        return texts;
    }

    bool waitForStored(const QStringList& texts) {
        return QTest::qWaitFor([&] { return storedTexts() == texts; }, 5000);
    }

    void copyText(const QString& text) { pasteboard->change({.string = text}); }

    TempHistoryStore temp;
    std::shared_ptr<FakePasteboard> pasteboard = std::make_shared<FakePasteboard>();
    std::shared_ptr<FakeClipboardReader> reader = std::make_shared<FakeClipboardReader>(pasteboard);
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
};

} // namespace

TEST_F(MonitorTest, ContentPresentAtLaunchIsNotRecorded) {
    copyText("there before launch");
    const auto monitor = makeMonitor();

    monitor->captureNow();
    EXPECT_EQ(storedTexts(), QStringList());

    copyText("copied after launch");
    monitor->captureNow();
    EXPECT_EQ(storedTexts(), QStringList{"copied after launch"});
}

TEST_F(MonitorTest, CaptureNowRecordsBeforeReturningAndConsumesTheChange) {
    const auto monitor = makeMonitor();
    workspace->frontmost = RunningApplication{7, "Editor"};
    copyText("hello");

    monitor->captureNow();
    const QList<ClipboardItem> items = temp.store->recentItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].sourceApp, QString("Editor"));

    pasteboard->clearReads();
    monitor->captureNow();
    // Without a change, nothing but the change count is read.
    EXPECT_EQ(pasteboard->reads(), QStringList());
    EXPECT_EQ(temp.store->recentItems(), items);
}

TEST_F(MonitorTest, ChangeWithoutUsableContentIsNotLookedAtAgain) {
    const auto monitor = makeMonitor();
    pasteboard->change({.data = {{"image/gif", "GIF89a"}}});

    monitor->captureNow();
    EXPECT_FALSE(pasteboard->reads().isEmpty());
    pasteboard->clearReads();
    monitor->captureNow();

    EXPECT_EQ(pasteboard->reads(), QStringList());
    EXPECT_EQ(storedTexts(), QStringList());
}

TEST_F(MonitorTest, ContentMarkedSecretIsNeverStored) {
    const auto monitor = makeMonitor();
    pasteboard->change(
        {.string = "hunter2", .data = {{PasteboardType::passwordManagerHint, "secret"}}});

    monitor->captureNow();

    EXPECT_EQ(storedTexts(), QStringList());
    EXPECT_FALSE(pasteboard->reads().contains("string"));
}

TEST_F(MonitorTest, CopyingTheSameContentAgainMovesItsEntryUp) {
    const auto monitor = makeMonitor();
    for (const char* text : {"a", "b", "a"}) {
        // Copy times are kept to the millisecond.
        QThread::msleep(3);
        copyText(text);
        monitor->captureNow();
    }
    EXPECT_EQ(storedTexts(), QStringList({"a", "b"}));
}

TEST_F(MonitorTest, OwnWriteMarkerSkipsExactlyTheChangeItNames) {
    struct Step {
        int changes;   // changes made before the capture
        bool recorded; // whether the last of them is recorded
    };
    struct Case {
        const char* name;
        int markerAhead; // the marker, counted from the change count at construction
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"equal: skipped once, then cleared", 1, {{1, false}, {1, true}}},
        {"below: another copy overtook the own write", 1, {{2, true}, {1, true}}},
        {"above: recorded, and the marker waits for its own change",
         2,
         {{1, true}, {1, false}, {1, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHistoryStore store;
        const auto board = std::make_shared<FakePasteboard>();
        ClipboardMonitor monitor(store.store, board, std::make_shared<FakeClipboardReader>(board),
                                 workspace, 0.3);
        monitor.markSelfWrite(board->changeCount() + c.markerAhead);
        int copy = 0;
        for (const Step& step : c.steps) {
            QString last;
            for (int i = 0; i < step.changes; ++i) {
                last = QString("copy %1").arg(++copy);
                board->change({.string = last});
            }
            monitor.captureNow();
            const QList<ClipboardItem> items = store.store->recentItems();
            const bool recorded = std::any_of(items.begin(), items.end(), [&](const auto& item) {
                return item.textContent == last;
            });
            EXPECT_EQ(recorded, step.recorded) << copy;
        }
    }
}

TEST_F(MonitorTest, TimerRecordsTheContentPresentAtTheTick) {
    const auto monitor = makeMonitor(0.01);
    monitor->start();
    workspace->frontmost = RunningApplication{9, "Browser"};

    // Two copies between two ticks: only the second is there to be seen.
    copyText("first");
    copyText("second");
    ASSERT_TRUE(waitForStored({"second"}));
    EXPECT_EQ(temp.store->recentItems()[0].sourceApp, QString("Browser"));

    workspace->frontmost.reset();
    copyText("third");
    ASSERT_TRUE(waitForStored({"third", "second"}));
    EXPECT_EQ(temp.store->recentItems()[0].sourceApp, std::nullopt);
}

TEST_F(MonitorTest, EachCaptureTrimsToTheLimitReadForIt) {
    const auto monitor = makeMonitor(0.01);
    EXPECT_EQ(monitor->historyLimitProvider()(), 500);
    qint64 limit = 2;
    monitor->setHistoryLimitProvider([&limit] { return limit; });
    monitor->start();

    for (const char* text : {"a", "b", "c"}) {
        copyText(text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return storedTexts().value(0) == text; }, 5000));
    }
    EXPECT_EQ(storedTexts(), QStringList({"c", "b"}));

    limit = 1;
    copyText("d");
    monitor->captureNow();
    EXPECT_EQ(storedTexts(), QStringList{"d"});

    monitor->setHistoryLimitProvider(nullptr);
    EXPECT_EQ(monitor->historyLimitProvider()(), 500);
}

TEST_F(MonitorTest, StartingTwiceMakesOneTimer) {
    const auto monitor = makeMonitor();
    monitor->start();
    monitor->start();
    EXPECT_EQ(monitor->findChildren<QTimer*>().size(), 1);
}

TEST_F(MonitorTest, FailedCaptureIsDroppedAndTheNextOneRecorded) {
    const auto monitor = makeMonitor(0.01);
    // A file where the blob folder should be: every blob write fails.
    const QString blobs = temp.folder.filePath("blobs");
    ASSERT_TRUE(QDir(blobs).removeRecursively());
    QFile blocker(blobs);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    pasteboard->change({.data = {{PasteboardType::pdf, "%PDF-1.4"}}});
    monitor->captureNow();
    EXPECT_EQ(storedTexts(), QStringList());

    monitor->start();
    pasteboard->clearReads();
    pasteboard->change({.data = {{PasteboardType::png, "\x89PNG"}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pasteboard->reads().isEmpty(); }, 5000));
    copyText("still recorded");
    ASSERT_TRUE(waitForStored({"still recorded"}));
}

TEST_F(MonitorTest, CatchUpCaptureDoesNotWaitForAnOwnerThatDoesNotAnswer) {
    const auto monitor = makeMonitor();
    reader->closeGate();
    copyText("never answered");

    monitor->captureNow();
    EXPECT_TRUE(reader->isHolding());
    EXPECT_EQ(storedTexts(), QStringList());

    // The owner's wait runs out: that change is lost, the next one is recorded as usual.
    reader->openGate(false);
    copyText("next");
    monitor->captureNow();
    EXPECT_EQ(storedTexts(), QStringList{"next"});
}

TEST_F(MonitorTest, ContentReadAfterTheCatchUpGaveUpIsRecordedWhenItComes) {
    const auto monitor = makeMonitor();
    reader->closeGate();
    copyText("answered late");
    monitor->captureNow();
    ASSERT_TRUE(reader->isHolding());

    reader->openGate(true);
    EXPECT_TRUE(waitForStored({"answered late"}));
}

TEST_F(MonitorTest, GoingAwayEndsAReadThatItsOwnerKeepsGoing) {
    auto monitor = makeMonitor();
    reader->closeGate();
    copyText("still being sent");
    monitor->captureNow();
    ASSERT_TRUE(reader->isHolding());

    // The program quits: it does not wait on the owner.
    monitor.reset();
    EXPECT_TRUE(reader->heldReadCancelled());
}

TEST_F(MonitorTest, OurOwnContentIsNotRecordedWhateverTheCountDoes) {
    const auto monitor = makeMonitor();
    pasteboard->clearContents();
    pasteboard->setString("pasted back");
    monitor->markSelfWrite(pasteboard->changeCount());
    // A notice of the owner before ours comes after our write: the count passes the marker.
    pasteboard->lateNotice();

    monitor->captureNow();
    EXPECT_EQ(storedTexts(), QStringList());
    EXPECT_EQ(pasteboard->reads(), QStringList());

    copyText("copied elsewhere");
    monitor->captureNow();
    EXPECT_EQ(storedTexts(), QStringList{"copied elsewhere"});
}

TEST_F(MonitorTest, HistoryKeepsTheCopyOrderWhileTheSharedPoolIsBusy) {
    // Every thread of the shared pool is taken, for example by thumbnails.
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore busy;
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([&busy] { busy.acquire(); });
    const auto monitor = makeMonitor(0.01);
    monitor->start();

    QStringList copied;
    for (int i = 0; i < 12; ++i) {
        const int readsBefore = reader->readsBegun();
        copied.prepend(QString("copy %1").arg(i));
        copyText(copied.first());
        // Each copy is seen before the next is made.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reader->readsBegun() > readsBefore; }, 5000));
    }
    monitor->captureNow();
    EXPECT_TRUE(waitForStored(copied));

    busy.release(pool->maxThreadCount());
    pool->waitForDone();
}
