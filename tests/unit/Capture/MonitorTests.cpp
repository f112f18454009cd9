#include "Capture/ClipboardMonitor.h"
#include "CaptureFakes.h"
#include "HeldDatabase.h"
#include "Platform/PasteboardType.h"
#include "Storage/DatabaseManager.h"
#include "TempHistoryStore.h"

#include <QDateTime>
#include <functional>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

class MonitorTest : public testing::Test {
protected:
    std::unique_ptr<ClipboardMonitor> makeMonitor() {
        return std::make_unique<ClipboardMonitor>(temp.store, pasteboard, reader, workspace);
    }
    std::unique_ptr<ClipboardMonitor> startedMonitor() {
        auto monitor = makeMonitor();
        monitor->start();
        return monitor;
    }

    // The texts of the stored entries, newest first.
    QStringList storedTexts() {
        QStringList texts;
        for (const ClipboardItem& item : temp.store->recentItems())
            texts << item.textContent.value_or("<none>");
        return texts;
    }

    bool waitForStored(const QStringList& texts) {
        return QTest::qWaitFor([&] { return storedTexts() == texts; }, 10000);
    }

    void copyText(const QString& text) { pasteboard->change({.string = text}); }

    // Copies and returns once the monitor has begun to read the copy, so that the next copy
    // cannot be read in its place.
    void copyAndWaitForItsRead(FakePasteboard::Content content) {
        const int before = reader->readsBegun();
        pasteboard->change(std::move(content));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reader->readsBegun() > before; }, 10000));
    }

    // Entries are ordered by their time, kept to the millisecond.
    static void waitForTheNextMillisecond() {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QDateTime::currentMSecsSinceEpoch() > now; }));
    }

    TempHistoryStore temp;
    std::shared_ptr<FakePasteboard> pasteboard = std::make_shared<FakePasteboard>();
    std::shared_ptr<FakeClipboardReader> reader = std::make_shared<FakeClipboardReader>(pasteboard);
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
};

} // namespace

TEST_F(MonitorTest, ContentPresentAtLaunchIsNotRecorded) {
    copyText("there before launch");
    const auto monitor = startedMonitor();
    monitor->captureNow();

    copyText("copied after launch");
    EXPECT_TRUE(waitForStored({"copied after launch"}));
    EXPECT_EQ(reader->readsBegun(), 1);
}

TEST_F(MonitorTest, EachNoticeIsReadAtOnceWithTheApplicationInFrontThen) {
    const auto monitor = startedMonitor();
    workspace->frontmost = RunningApplication{9, "Browser"};
    copyText("first");
    ASSERT_TRUE(waitForStored({"first"}));
    EXPECT_EQ(temp.store->recentItems()[0].sourceApp, QString("Browser"));

    workspace->frontmost.reset();
    waitForTheNextMillisecond();
    copyText("second");
    ASSERT_TRUE(waitForStored({"second", "first"}));
    EXPECT_EQ(temp.store->recentItems()[0].sourceApp, std::nullopt);
}

TEST_F(MonitorTest, CopiesMadeWhileAReadIsUnderWayGiveTheNewestOnly) {
    const auto monitor = startedMonitor();
    reader->closeGate();
    copyText("first");
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader->isHolding(); }, 10000));
    copyText("second");
    copyText("third");

    // The held read finds the newest content; the requests of the two later copies are one.
    reader->openGate(true);
    EXPECT_TRUE(waitForStored({"third"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader->readsBegun() == 2; }, 10000));
}

TEST_F(MonitorTest, CaptureNowReadsAChangeNotSeenYetAndConsumesIt) {
    // Not started: the change is found by the catch-up capture alone.
    const auto monitor = makeMonitor();
    workspace->frontmost = RunningApplication{7, "Editor"};
    copyText("hello");

    monitor->captureNow();
    ASSERT_TRUE(waitForStored({"hello"}));
    EXPECT_EQ(temp.store->recentItems()[0].sourceApp, QString("Editor"));

    monitor->captureNow();
    EXPECT_EQ(reader->readsBegun(), 1);
}

// The panel reads the history once captureNow() reports: by then the copy announced before the
// call is in the store, however late its owner answers or the database lets it in.
TEST_F(MonitorTest, CaptureNowReportsOnceTheCopyAnnouncedBeforeItIsInTheStore) {
    const auto monitor = startedMonitor();
    bool reported = false;
    monitor->captureNow([&] { reported = true; });
    EXPECT_TRUE(reported) << "with nothing announced, the report comes at once";

    enum class Delay { ownerAnswersLate, databaseHeld, ownerNeverAnswers };
    struct Case {
        const char* what;
        Delay delay;
        bool recorded;
    };
    const Case cases[] = {
        {"the owner answers late", Delay::ownerAnswersLate, true},
        {"another process holds the database", Delay::databaseHeld, true},
        {"the owner never answers: the copy is lost", Delay::ownerNeverAnswers, false},
    };
    QStringList stored;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        waitForTheNextMillisecond();
        const QString text = QString("copied before the showing: %1").arg(c.what);
        std::optional<HeldDatabase> held;
        if (c.delay == Delay::databaseHeld) {
            held.emplace(temp.folder.filePath("quillbank.sqlite"));
            ASSERT_TRUE(held->isHeld());
        } else {
            reader->closeGate();
        }
        copyText(text);

        std::optional<QStringList> storedWhenReported;
        monitor->captureNow([&] { storedWhenReported = storedTexts(); });
        if (c.delay != Delay::databaseHeld) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return reader->isHolding(); }, 10000));
        }
        EXPECT_FALSE(storedWhenReported) << "reported before the copy could be stored";

        if (c.delay == Delay::databaseHeld)
            held.reset();
        else
            reader->openGate(c.delay == Delay::ownerAnswersLate);
        ASSERT_TRUE(QTest::qWaitFor([&] { return storedWhenReported.has_value(); }, 20000));
        if (c.recorded)
            stored.prepend(text);
        EXPECT_EQ(*storedWhenReported, stored);
    }
}

TEST_F(MonitorTest, ChangeWithoutUsableContentIsNotLookedAtAgain) {
    const auto monitor = makeMonitor();
    pasteboard->change({.data = {{"image/gif", "GIF89a"}}});
    monitor->captureNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader->readsBegun() == 1; }, 10000));
    monitor->captureNow();

    copyText("next");
    monitor->captureNow();
    ASSERT_TRUE(waitForStored({"next"}));
    EXPECT_EQ(reader->readsBegun(), 2);
}

TEST_F(MonitorTest, ContentMarkedSecretIsNeverStored) {
    const auto monitor = startedMonitor();
    copyAndWaitForItsRead(
        {.string = "hunter2", .data = {{PasteboardType::passwordManagerHint, "secret"}}});

    copyText("after the password");
    EXPECT_TRUE(waitForStored({"after the password"}));
}

TEST_F(MonitorTest, CopyingTheSameContentAgainMovesItsEntryUp) {
    const auto monitor = startedMonitor();
    const std::vector<std::pair<QString, QStringList>> steps = {
        {"a", {"a"}}, {"b", {"b", "a"}}, {"a", {"a", "b"}}};
    for (const auto& [text, stored] : steps) {
        waitForTheNextMillisecond();
        copyText(text);
        ASSERT_TRUE(waitForStored(stored)) << text.toStdString();
    }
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
        const auto boardReader = std::make_shared<FakeClipboardReader>(board);
        // Not started: each capture below looks at the changes made before it, together.
        ClipboardMonitor monitor(store.store, board, boardReader, workspace);
        monitor.markSelfWrite(board->changeCount() + c.markerAhead);
        int copy = 0;
        int reads = 0;
        for (const Step& step : c.steps) {
            QString last;
            for (int i = 0; i < step.changes; ++i) {
                last = QString("copy %1").arg(++copy);
                board->change({.string = last});
            }
            monitor.captureNow();
            if (step.recorded) {
                ++reads;
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] {
                        const QList<ClipboardItem> items = store.store->recentItems();
                        return !items.isEmpty() && items[0].textContent == last;
                    },
                    10000))
                    << copy;
            }
        }
        // A skipped change is not even read; every read ends before the next begins.
        EXPECT_EQ(boardReader->readsBegun(), reads);
    }
}

TEST_F(MonitorTest, OwnWriteIsSkippedAlthoughItsNoticeComesBeforeTheMarker) {
    const auto monitor = startedMonitor();
    // As the paste-back writes: the count rises inside the write, the marker follows it.
    pasteboard->clearContents();
    pasteboard->setString("pasted back");
    monitor->markSelfWrite(pasteboard->changeCount());

    copyText("copied elsewhere");
    ASSERT_TRUE(waitForStored({"copied elsewhere"}));
    EXPECT_EQ(reader->readsBegun(), 1);
}

TEST_F(MonitorTest, EachCaptureTrimsToTheLimitReadForIt) {
    const auto monitor = startedMonitor();
    EXPECT_EQ(monitor->historyLimitProvider()(), 500);
    qint64 limit = 2;
    monitor->setHistoryLimitProvider([&limit] { return limit; });

    const std::vector<std::pair<QString, QStringList>> steps = {
        {"a", {"a"}}, {"b", {"b", "a"}}, {"c", {"c", "b"}}};
    for (const auto& [text, stored] : steps) {
        waitForTheNextMillisecond();
        copyText(text);
        ASSERT_TRUE(waitForStored(stored)) << text.toStdString();
    }

    limit = 1;
    copyText("d");
    EXPECT_TRUE(waitForStored({"d"}));

    monitor->setHistoryLimitProvider(nullptr);
    EXPECT_EQ(monitor->historyLimitProvider()(), 500);
}

TEST_F(MonitorTest, StartingTwiceReadsEachChangeOnce) {
    const auto monitor = startedMonitor();
    monitor->start();
    copyText("once");
    ASSERT_TRUE(waitForStored({"once"}));
    EXPECT_EQ(reader->readsBegun(), 1);
}

TEST_F(MonitorTest, FailedCaptureIsDroppedAndTheNextOneRecorded) {
    const auto monitor = startedMonitor();
    // A file where the blob folder should be: every blob write fails.
    const QString blobs = temp.folder.filePath("blobs");
    ASSERT_TRUE(QDir(blobs).removeRecursively());
    QFile blocker(blobs);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    copyAndWaitForItsRead({.data = {{PasteboardType::pdf, "%PDF-1.4"}}});
    copyAndWaitForItsRead({.data = {{PasteboardType::png, "\x89PNG"}}});
    copyText("still recorded");
    EXPECT_TRUE(waitForStored({"still recorded"}));
}

TEST_F(MonitorTest, CatchUpCaptureDoesNotWaitForAnOwnerThatDoesNotAnswer) {
    const auto monitor = makeMonitor();
    reader->closeGate();
    copyText("never answered");

    monitor->captureNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader->isHolding(); }, 10000));

    // The owner's wait runs out: that change is lost, the next one is recorded as usual.
    reader->openGate(false);
    copyText("next");
    monitor->captureNow();
    EXPECT_TRUE(waitForStored({"next"}));
}

TEST_F(MonitorTest, ContentReadAfterTheCatchUpGaveUpIsRecordedWhenItComes) {
    const auto monitor = makeMonitor();
    reader->closeGate();
    copyText("answered late");
    monitor->captureNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader->isHolding(); }, 10000));

    reader->openGate(true);
    EXPECT_TRUE(waitForStored({"answered late"}));
}

TEST_F(MonitorTest, GoingAwayEndsAReadThatItsOwnerKeepsGoing) {
    auto monitor = makeMonitor();
    reader->closeGate();
    copyText("still being sent");
    monitor->captureNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader->isHolding(); }, 10000));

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
    copyText("copied elsewhere");
    monitor->captureNow();
    EXPECT_TRUE(waitForStored({"copied elsewhere"}));
    // Only the other application's content was read.
    EXPECT_EQ(pasteboard->reads().count("string"), 1);
}

TEST_F(MonitorTest, ReadEndedByItsLimitsRecordsNothingAndSaysWhy) {
    const auto monitor = startedMonitor();
    const std::vector<std::pair<ClipboardReader::Outcome, std::string>> cases = {
        {ClipboardReader::Outcome::tooLarge,
         "quillbank: a copy was not recorded: its owner sent more than 1024 MiB\n"},
        {ClipboardReader::Outcome::tooSlow,
         "quillbank: a copy was not recorded: its owner was still sending it after 60 s\n"},
    };
    QStringList stored;
    for (const auto& [outcome, line] : cases) {
        testing::internal::CaptureStderr();
        reader->failNextRead(outcome);
        copyAndWaitForItsRead({.string = "endless"});
        waitForTheNextMillisecond();
        stored.prepend(QString("after %1").arg(stored.size()));
        copyText(stored.first());
        ASSERT_TRUE(waitForStored(stored));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    }
}

TEST_F(MonitorTest, CopiesMadeWhileTheDatabaseIsHeldAreStoredInOrderOnceItAnswers) {
    const auto monitor = startedMonitor();
    QStringList copied;
    {
        HeldDatabase held(temp.folder.filePath("quillbank.sqlite"));
        ASSERT_TRUE(held.isHeld());
        for (int i = 0; i < 4; ++i) {
            waitForTheNextMillisecond();
            copied.prepend(QString("copy %1").arg(i));
            copyAndWaitForItsRead({.string = copied.first()});
        }
        // The panel opens meanwhile: it neither waits for the store nor loses what waits.
        monitor->captureNow();
        // The hold outlasts the store's own wait for the database: the copies must wait for
        // it in the monitor. This is the length of the scenario, not a wait for the program.
        QTest::qWait(DatabaseManager::busyTimeoutMilliseconds * 3 / 2);
    }
    EXPECT_TRUE(waitForStored(copied));
}

TEST_F(MonitorTest, HistoryKeepsTheCopyOrderWhileTheSharedPoolIsBusy) {
    // Every thread of the shared pool is taken, for example by thumbnails.
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore busy;
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([&busy] { busy.acquire(); });
    const auto monitor = startedMonitor();

    QStringList copied;
    for (int i = 0; i < 12; ++i) {
        waitForTheNextMillisecond();
        copied.prepend(QString("copy %1").arg(i));
        copyAndWaitForItsRead({.string = copied.first()});
    }
    EXPECT_TRUE(waitForStored(copied));

    busy.release(pool->maxThreadCount());
    pool->waitForDone();
}

// A Clear History: nothing copied before it may be stored after it, wherever its copy is then.
TEST_F(MonitorTest, CopiesUnderWayWhenDroppedAreNeverStoredAndTheNextCopyIs) {
    struct Case {
        const char* name;
        // Copies "before" and leaves it where the case says.
        std::function<void()> copyBefore;
    };
    const std::vector<Case> cases = {
        {"announced, not looked at yet", [&] { copyText("before"); }},
        {"being read",
         [&] {
             reader->closeGate();
             copyText("before");
             ASSERT_TRUE(QTest::qWaitFor([&] { return reader->isHolding(); }, 10000));
         }},
        {"waiting for the read of an earlier copy",
         [&] {
             reader->closeGate();
             copyText("earlier");
             ASSERT_TRUE(QTest::qWaitFor([&] { return reader->isHolding(); }, 10000));
             copyText("before");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const ClipboardItem& item : temp.store->recentItems())
            temp.store->remove(item.id);
        // The last monitor's end cancelled its reader's reads for good.
        reader = std::make_shared<FakeClipboardReader>(pasteboard);
        const auto monitor = startedMonitor();
        c.copyBefore();

        monitor->dropCopiesUnderWay();
        // A held read now ends with what it reads, and the change it read stays seen.
        reader->openGate(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reader->isHolding(); }, 10000));
        monitor->captureNow();
        copyText("after");
        // Read and stored in order: a copy from before would come first.
        EXPECT_TRUE(waitForStored({"after"})) << storedTexts().join(", ").toStdString();
    }
}
