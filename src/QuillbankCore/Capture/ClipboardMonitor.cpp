#include "ClipboardMonitor.h"

#include "Platform/Pasteboard.h"
#include "Platform/Workspace.h"
#include "Storage/HistoryStore.h"

#include <QDateTime>
#include <QThreadPool>
#include <QTimer>

namespace {

qint64 defaultHistoryLimit() {
    return 500;
}

} // namespace

ClipboardMonitor::ClipboardMonitor(std::shared_ptr<HistoryStore> store,
                                   std::shared_ptr<Pasteboard> pasteboard,
                                   std::shared_ptr<Workspace> workspace, double pollInterval,
                                   QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_pasteboard(std::move(pasteboard))
    , m_workspace(std::move(workspace))
    , m_pollInterval(pollInterval)
    , m_lastChangeCount(m_pasteboard->changeCount())
    , m_historyLimitProvider(defaultHistoryLimit) {}

ClipboardMonitor::~ClipboardMonitor() = default;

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

std::optional<NewClip> ClipboardMonitor::pendingClip() {
    const qint64 changeCount = m_pasteboard->changeCount();
    if (changeCount == m_lastChangeCount)
        return std::nullopt;
    // Whatever follows, this change is not looked at again.
    m_lastChangeCount = changeCount;

    if (m_selfWriteChangeCount) {
        if (*m_selfWriteChangeCount == changeCount) {
            m_selfWriteChangeCount.reset();
            return std::nullopt;
        }
        // Another application wrote after our own write: its content is recorded.
        if (*m_selfWriteChangeCount < changeCount)
            m_selfWriteChangeCount.reset();
    }

    const PasteboardSnapshot snapshot = PasteboardClassifier::snapshot(*m_pasteboard);
    // Read after the snapshot: the application in front when the change was found.
    std::optional<QString> sourceApp;
    if (const auto application = m_workspace->frontmostApplication())
        sourceApp = application->bundleIdentifier;
    return m_classifier.classify(snapshot, sourceApp);
}

void ClipboardMonitor::poll() {
    std::optional<NewClip> clip = pendingClip();
    if (!clip)
        return;
    const qint64 limit = m_historyLimitProvider();
    QThreadPool::globalInstance()->start([store = m_store, clip = std::move(*clip), limit]() {
        // A failed capture is lost; the next change is recorded as usual.
        try {
            store->add(clip, QDateTime::currentDateTimeUtc());
        } catch (...) {
            return;
        }
        try {
            store->enforceLimit(limit);
        } catch (...) {
        }
    });
}

void ClipboardMonitor::captureNow() {
    std::optional<NewClip> clip = pendingClip();
    if (!clip)
        return;
    try {
        m_store->add(*clip, QDateTime::currentDateTimeUtc());
    } catch (...) {
        return;
    }
    try {
        m_store->enforceLimit(m_historyLimitProvider());
    } catch (...) {
    }
}
