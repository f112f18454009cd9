#include "ClipboardMonitor.h"

#include "ClipStoreQueue.h"
#include "ClipboardReadWorker.h"
#include "Platform/Pasteboard.h"
#include "Platform/Workspace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>

namespace {

qint64 defaultHistoryLimit() {
    return 500;
}

// How long the panel's catch-up capture waits for a read and its store work together: enough for
// an owner that answers at once and a database that nobody else holds, and well inside the frame
// in which the panel is to appear.
constexpr std::chrono::milliseconds catchUpWait{5};
// How often finishPending() looks whether the reads and the store are done.
constexpr std::chrono::milliseconds finishLookInterval{10};

} // namespace

ClipboardMonitor::ClipboardMonitor(std::shared_ptr<HistoryStore> store,
                                   std::shared_ptr<Pasteboard> pasteboard,
                                   std::shared_ptr<ClipboardReader> reader,
                                   std::shared_ptr<Workspace> workspace, QObject* parent)
    : ClipboardMonitor(std::make_shared<ClipStoreQueue>(std::move(store)), std::move(pasteboard),
                       std::move(reader), std::move(workspace), parent) {}

ClipboardMonitor::ClipboardMonitor(std::shared_ptr<ClipStoreQueue> storeQueue,
                                   std::shared_ptr<Pasteboard> pasteboard,
                                   std::shared_ptr<ClipboardReader> reader,
                                   std::shared_ptr<Workspace> workspace, QObject* parent)
    : QObject(parent)
    , m_pasteboard(std::move(pasteboard))
    , m_workspace(std::move(workspace))
    , m_lastChangeCount(m_pasteboard->changeCount())
    , m_historyLimitProvider(defaultHistoryLimit)
    , m_storeQueue(std::move(storeQueue))
    , m_reads(std::make_unique<ClipboardReadWorker>(std::move(reader))) {
    connect(m_reads.get(), &ClipboardReadWorker::readEnded, this, &ClipboardMonitor::storeClips,
            Qt::QueuedConnection);
    // The queue may outlive the monitor (others give it work too): the answer goes through the
    // application and finds the monitor, or nothing, on the main thread.
    m_storeQueue->setOnDone([monitor = QPointer<ClipboardMonitor>(this)] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [monitor] {
                if (monitor)
                    monitor->settleCatchUps();
            },
            Qt::QueuedConnection);
    });
}

ClipboardMonitor::~ClipboardMonitor() {
    if (m_started)
        m_pasteboard->setChangeHandler({});
    m_reads.reset();
    m_storeQueue->setOnDone({});
    m_storeQueue.reset();
}

void ClipboardMonitor::start() {
    if (m_started)
        return;
    m_started = true;
    m_pasteboard->setChangeHandler([monitor = QPointer<ClipboardMonitor>(this)] {
        if (monitor)
            monitor->scheduleCheck();
    });
    // A change made between the construction and now is not lost.
    scheduleCheck();
}

void ClipboardMonitor::setHistoryLimitProvider(std::function<qint64()> provider) {
    m_historyLimitProvider = provider ? std::move(provider) : defaultHistoryLimit;
}

void ClipboardMonitor::markSelfWrite(qint64 changeCount) {
    m_selfWriteChangeCount = changeCount;
}

void ClipboardMonitor::dropCopiesUnderWay() {
    m_reads->discardUnfinished();
    // A change announced but not looked at yet would be read after the drop.
    m_lastChangeCount = m_pasteboard->changeCount();
    m_selfWriteChangeCount.reset();
}

void ClipboardMonitor::scheduleCheck() {
    // Rises that come together are looked at once: only the newest content can be read.
    if (m_checkScheduled)
        return;
    m_checkScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_checkScheduled = false;
            checkForChange();
        },
        Qt::QueuedConnection);
}

bool ClipboardMonitor::hasPendingChange() {
    const qint64 changeCount = m_pasteboard->changeCount();
    if (changeCount == m_lastChangeCount)
        return false;
    // Whatever follows, this change is not looked at again.
    m_lastChangeCount = changeCount;

    if (m_selfWriteChangeCount) {
        if (*m_selfWriteChangeCount == changeCount) {
            m_selfWriteChangeCount.reset();
            return false;
        }
        // Another application wrote after our own write: its content is recorded.
        if (*m_selfWriteChangeCount < changeCount)
            m_selfWriteChangeCount.reset();
    }
    return true;
}

void ClipboardMonitor::checkForChange() {
    if (!hasPendingChange())
        return;
    // The read begins at once; the application in front when the change was found, which takes
    // the X server a dozen round trips to tell, is looked up meanwhile.
    std::promise<std::optional<QString>> sourceApp;
    m_readRequested = m_reads->requestRead(sourceApp.get_future().share());
    std::optional<QString> bundleIdentifier;
    if (const auto application = m_workspace->frontmostApplication())
        bundleIdentifier = application->bundleIdentifier;
    sourceApp.set_value(std::move(bundleIdentifier));
}

void ClipboardMonitor::storeClips() {
    ClipboardReadWorker::Ended ended = m_reads->takeEnded();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (NewClip& clip : ended.clips)
        m_storeJobGiven = m_storeQueue->enqueue(std::move(clip), now, m_historyLimitProvider());
    m_readThrough = ended.readThrough;
    settleCatchUps();
}

void ClipboardMonitor::settleCatchUps() {
    if (m_catchUps.empty())
        return;
    const quint64 storeDone = m_storeQueue->doneThrough();
    std::vector<std::function<void()>> due;
    for (auto it = m_catchUps.begin(); it != m_catchUps.end();) {
        // Its read has ended: the clip, if it made one, is among the jobs given so far.
        if (!it->storeJob && m_readThrough >= it->read)
            it->storeJob = m_storeJobGiven;
        if (it->storeJob && storeDone >= *it->storeJob) {
            due.push_back(std::move(it->caughtUp));
            it = m_catchUps.erase(it);
        } else {
            ++it;
        }
    }
    // Called once the list is consistent: a callback may ask for another catch-up.
    for (const std::function<void()>& caughtUp : due) {
        if (caughtUp)
            caughtUp();
    }
}

void ClipboardMonitor::trimHistory(qint64 limit) {
    m_storeQueue->enqueueTrim(limit);
}

void ClipboardMonitor::captureNow(std::function<void()> caughtUp) {
    checkForChange();
    m_catchUps.push_back({m_readRequested, std::nullopt, std::move(caughtUp)});
    // Mostly the owner answers at once and nobody else holds the database: the panel then shows
    // the copy in its first frame. The wait is bounded well inside that frame; what it does not
    // see done is reported when it is.
    const auto deadline = std::chrono::steady_clock::now() + catchUpWait;
    const auto left = [deadline] {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::ceil<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()));
    };
    m_reads->waitUntilIdle(left());
    storeClips();
    m_storeQueue->waitUntilIdle(left());
    settleCatchUps();
}

void ClipboardMonitor::finishPending(std::chrono::milliseconds bound, std::function<void()> done) {
    m_onFinished = std::move(done);
    m_finishDeadline = std::chrono::steady_clock::now() + bound;
    // A copy announced just before the end may still be on its way as a notice.
    m_pasteboard->catchUp();
    auto* timer = new QTimer(this);
    timer->setInterval(finishLookInterval);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (!finishedPending())
            return;
        timer->stop();
        timer->deleteLater();
        if (const auto done = std::exchange(m_onFinished, {}))
            done();
    });
    timer->start();
}

bool ClipboardMonitor::finishedPending() {
    if (!m_checkScheduled)
        checkForChange();
    // Looked at before the clips are taken: a read that ends in between leaves its clip for the
    // next look instead of being counted as done without it.
    const bool readsDone = !m_checkScheduled && m_reads->waitUntilIdle(std::chrono::milliseconds(0));
    storeClips();
    if (readsDone && m_storeQueue->waitUntilIdle(std::chrono::milliseconds(0)))
        return true;
    if (std::chrono::steady_clock::now() < m_finishDeadline)
        return false;
    if (!readsDone)
        std::fprintf(stderr, "quillbank: a copy was not recorded: its owner was still sending it "
                             "when Quillbank quit\n");
    return true;
}
