#include "ClipboardMonitor.h"

#include "ClipStoreQueue.h"
#include "ClipboardReadWorker.h"
#include "Platform/Pasteboard.h"
#include "Platform/Workspace.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <future>

namespace {

qint64 defaultHistoryLimit() {
    return 500;
}

// How long the panel's catch-up capture waits for a read and its store work together: enough for
// an owner that answers at once and a database that nobody else holds, and well inside the frame
// in which the panel is to appear.
constexpr std::chrono::milliseconds catchUpWait{5};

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
    connect(m_reads.get(), &ClipboardReadWorker::clipsReady, this, &ClipboardMonitor::storeClips,
            Qt::QueuedConnection);
}

ClipboardMonitor::~ClipboardMonitor() {
    if (m_started)
        m_pasteboard->setChangeHandler({});
    m_reads.reset();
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
    m_reads->requestRead(sourceApp.get_future().share());
    std::optional<QString> bundleIdentifier;
    if (const auto application = m_workspace->frontmostApplication())
        bundleIdentifier = application->bundleIdentifier;
    sourceApp.set_value(std::move(bundleIdentifier));
}

void ClipboardMonitor::storeClips() {
    QList<NewClip> clips = m_reads->takeClips();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (NewClip& clip : clips)
        m_storeQueue->enqueue(std::move(clip), now, m_historyLimitProvider());
}

void ClipboardMonitor::trimHistory(qint64 limit) {
    m_storeQueue->enqueueTrim(limit);
}

void ClipboardMonitor::captureNow() {
    const auto deadline = std::chrono::steady_clock::now() + catchUpWait;
    const auto left = [deadline] {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::ceil<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()));
    };
    checkForChange();
    m_reads->waitUntilIdle(left());
    storeClips();
    m_storeQueue->waitUntilIdle(left());
}
