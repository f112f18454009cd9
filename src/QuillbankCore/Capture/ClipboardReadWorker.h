#pragma once

#include "PasteboardSnapshot.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class ClipboardReader;
class QThread;

// Takes clipboard snapshots on a thread of its own, one at a time and in the order asked, so that
// an owner that answers slowly or never holds up nothing but this thread. The snapshots are kept
// for the main thread, which snapshotsReady() tells (it is emitted on the worker thread).
class ClipboardReadWorker final : public QObject {
    Q_OBJECT

public:
    explicit ClipboardReadWorker(std::shared_ptr<ClipboardReader> reader,
                                 QObject* parent = nullptr);
    // Ends a read in progress and waits for the thread.
    ~ClipboardReadWorker() override;

    // Asks for a snapshot of what is on the clipboard when the read begins. Requests that wait
    // for the worker together are one: they would read the same content.
    void requestRead();
    // Waits up to `timeout` for every requested read to end; whether they all did.
    bool waitUntilIdle(std::chrono::milliseconds timeout);
    // The snapshots taken since the last call, oldest first. Content that was our own, that did
    // not come in time or that changed while it was read gives none.
    QList<PasteboardSnapshot> takeSnapshots();

signals:
    void snapshotsReady();

private:
    void run();

    std::shared_ptr<ClipboardReader> m_reader;
    std::mutex m_mutex;
    std::condition_variable m_requestedOrStopping;
    std::condition_variable m_idle;
    bool m_requested = false;
    bool m_reading = false;
    bool m_stopping = false;
    QList<PasteboardSnapshot> m_snapshots;
    std::unique_ptr<QThread> m_thread;
};
