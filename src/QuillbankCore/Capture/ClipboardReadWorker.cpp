#include "ClipboardReadWorker.h"

#include "PasteboardClassifier.h"
#include "Platform/ClipboardReader.h"

#include <QThread>

ClipboardReadWorker::ClipboardReadWorker(std::shared_ptr<ClipboardReader> reader, QObject* parent)
    : QObject(parent)
    , m_reader(std::move(reader))
    , m_thread(QThread::create([this] { run(); })) {
    m_thread->setObjectName("Clipboard reads");
    m_thread->start();
}

ClipboardReadWorker::~ClipboardReadWorker() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_requestedOrStopping.notify_all();
    m_reader->cancel();
    m_thread->wait();
}

void ClipboardReadWorker::requestRead() {
    {
        const std::lock_guard lock(m_mutex);
        m_requested = true;
    }
    m_requestedOrStopping.notify_all();
}

bool ClipboardReadWorker::waitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, timeout, [this] { return !m_requested && !m_reading; });
}

QList<PasteboardSnapshot> ClipboardReadWorker::takeSnapshots() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_snapshots, {});
}

void ClipboardReadWorker::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_requestedOrStopping.wait(lock, [this] { return m_requested || m_stopping; });
        if (m_stopping)
            return;
        m_requested = false;
        m_reading = true;
        lock.unlock();

        PasteboardSnapshot snapshot;
        const ClipboardReader::Outcome outcome =
            m_reader->read([&snapshot](PasteboardContents& contents) {
                snapshot = PasteboardClassifier::snapshot(contents);
            });

        lock.lock();
        m_reading = false;
        const bool taken = outcome == ClipboardReader::Outcome::read;
        if (taken)
            m_snapshots.append(std::move(snapshot));
        m_idle.notify_all();
        if (taken) {
            lock.unlock();
            emit snapshotsReady();
            lock.lock();
        }
    }
}
