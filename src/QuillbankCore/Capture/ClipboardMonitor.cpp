#include "ClipboardMonitor.h"

#include "ClipboardReadWorker.h"
#include "Platform/Pasteboard.h"
#include "Platform/Workspace.h"
#include "Storage/HistoryStore.h"

#include <QDateTime>
#include <QTimer>

#include <chrono>

namespace {

qint64 defaultHistoryLimit() {
    return 500;
}

// How long the panel's catch-up capture waits for a read in progress: enough for an owner that
// answers at once, too short for anyone to notice when it does not.
constexpr std::chrono::milliseconds catchUpWait{40};

} // namespace

ClipboardMonitor::ClipboardMonitor(std::shared_ptr<HistoryStore> store,
                                   std::shared_ptr<Pasteboard> pasteboard,
                                   std::shared_ptr<ClipboardReader> reader,
                                   std::shared_ptr<Workspace> workspace, double pollInterval,
                                   QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_pasteboard(std::move(pasteboard))
    , m_workspace(std::move(workspace))
    , m_pollInterval(pollInterval)
    , m_lastChangeCount(m_pasteboard->changeCount())
    , m_historyLimitProvider(defaultHistoryLimit)
    , m_reads(std::make_unique<ClipboardReadWorker>(std::move(reader))) {
    m_storeWorker.setMaxThreadCount(1);
    m_storeWorker.setObjectName("Capture store work");
    connect(m_reads.get(), &ClipboardReadWorker::snapshotsReady, this,
            &ClipboardMonitor::recordSnapshots, Qt::QueuedConnection);
}

ClipboardMonitor::~ClipboardMonitor() {
    m_reads.reset();
    m_storeWorker.waitForDone();
}

void ClipboardMonitor::start() {
    if (m_timer)
        return;
    // The timer is a child: it stops when the monitor goes away.
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(qRound(m_pollInterval * 1000.0));
    connect(m_timer, &QTimer::timeout, this, &ClipboardMonitor::poll);
    m_timer->start();
}

void ClipboardMonitor::setHistoryLimitProvider(std::function<qint64()> provider) {
    m_historyLimitProvider = provider ? std::move(provider) : defaultHistoryLimit;
}

void ClipboardMonitor::markSelfWrite(qint64 changeCount) {
    m_selfWriteChangeCount = changeCount;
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

void ClipboardMonitor::poll() {
    if (hasPendingChange())
        m_reads->requestRead();
}

void ClipboardMonitor::recordSnapshots() {
    const QList<PasteboardSnapshot> snapshots = m_reads->takeSnapshots();
    for (const PasteboardSnapshot& snapshot : snapshots) {
        // Read after the snapshot: the application in front when the change was found.
        std::optional<QString> sourceApp;
        if (const auto application = m_workspace->frontmostApplication())
            sourceApp = application->bundleIdentifier;
        std::optional<NewClip> clip = m_classifier.classify(snapshot, sourceApp);
        if (!clip)
            continue;
        const qint64 limit = m_historyLimitProvider();
        m_storeWorker.start([store = m_store, clip = std::move(*clip), limit]() {
            // A failed capture is lost; the next change is recorded as usual.
            try {
                store->addAndEnforceLimit(clip, QDateTime::currentDateTimeUtc(), limit);
            } catch (...) {
            }
        });
    }
}

void ClipboardMonitor::trimHistory(qint64 limit) {
    m_storeWorker.start([store = m_store, limit]() {
        try {
            store->enforceLimit(limit);
        } catch (...) {
            // The next capture trims again.
        }
    });
}

void ClipboardMonitor::captureNow() {
    if (hasPendingChange())
        m_reads->requestRead();
    m_reads->waitUntilIdle(catchUpWait);
    recordSnapshots();
    // Whatever has been handed to the store, by this call or by earlier ticks, is in the
    // history when the panel reads it.
    m_storeWorker.waitForDone();
}
