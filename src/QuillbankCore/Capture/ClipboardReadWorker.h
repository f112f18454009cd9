#pragma once

#include "Storage/NewClip.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

class ClipboardReader;
class QThread;

// Reads the clipboard and turns what it reads into a clip, on a thread of its own: an owner that
// answers slowly or never holds up nothing but this thread, and the classification and the hash
// of a content of hundreds of megabytes take the main thread no time. One read at a time, in the
// order asked; the clips are kept for the main thread, which readEnded() tells (it is emitted on
// the worker thread).
class ClipboardReadWorker final : public QObject {
    Q_OBJECT

public:
    explicit ClipboardReadWorker(std::shared_ptr<ClipboardReader> reader,
                                 QObject* parent = nullptr);
    // Ends a read in progress and waits for the thread.
    ~ClipboardReadWorker() override;

    // The application the content was copied in, given once it is known.
    using SourceApp = std::shared_future<std::optional<QString>>;

    // Asks for a clip of what is on the clipboard when the read begins, copied in `sourceApp`:
    // the read begins at once, and only the finished clip waits for it. Requests that wait for
    // the worker together are one, the newest: they would read the same content. Gives the
    // request's number; the numbers rise from 1.
    quint64 requestRead(SourceApp sourceApp);
    // Waits up to `timeout` for every requested read to end; whether they all did.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

    struct Ended {
        // The clips made since the last take, oldest first. Content that was our own, that did
        // not come in time, that changed while it was read or that has nothing worth keeping
        // gives none.
        QList<NewClip> clips;
        // Every request up to this number has had its read, whose clip (if any) is above or was
        // taken before: a request that a newer one replaced counts as read with it.
        quint64 readThrough = 0;
    };
    Ended takeEnded();
    // Forgets every read asked for so far: the clips not yet taken, and the clips of the reads
    // under way or waiting, which are dropped when they end.
    void discardUnfinished();

signals:
    // A read has ended, with a clip or without.
    void readEnded();

private:
    void run();
    // Reads and classifies one content; none when there is nothing to keep.
    std::optional<NewClip> readClip(const SourceApp& sourceApp);

    std::shared_ptr<ClipboardReader> m_reader;
    std::mutex m_mutex;
    std::condition_variable m_requestedOrStopping;
    std::condition_variable m_idle;
    std::optional<SourceApp> m_request;
    quint64 m_requested = 0;
    quint64 m_readThrough = 0;
    quint64 m_discardThrough = 0;
    bool m_reading = false;
    bool m_stopping = false;
    QList<NewClip> m_clips;
    std::unique_ptr<QThread> m_thread;
};
