#pragma once

#include "Storage/NewClip.h"

#include <QDateTime>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class HistoryStore;
class QThread;

// Stores captured clips on a thread of its own, one at a time and in the order given, so that the
// history keeps the order of the copies and nobody else waits for the store. While another
// process holds the database, the clips wait here and are stored once it answers; so that the
// memory stays bounded, only the newest of them are kept (see Bounds), and one line on stderr
// says how many were dropped. Any other failure loses that one clip.
class ClipStoreQueue final {
public:
    struct Bounds {
        qsizetype maxClips = 100;
        qint64 maxBytes = qint64(64) << 20;
        // Between two tries of a database that another process holds. The store's own busy
        // wait comes on top of it.
        std::chrono::milliseconds retryDelay{100};
    };

    explicit ClipStoreQueue(std::shared_ptr<HistoryStore> store);
    ClipStoreQueue(std::shared_ptr<HistoryStore> store, Bounds bounds);
    // Stores the clip in hand; the waiting ones only while the database answers.
    ~ClipStoreQueue();
    ClipStoreQueue(const ClipStoreQueue&) = delete;
    ClipStoreQueue& operator=(const ClipStoreQueue&) = delete;

    // `copiedAt` becomes the entry's time, whenever it is stored; the history is then trimmed
    // to `limit`. Gives the job's number: the numbers of the jobs rise from 1 in the order given.
    quint64 enqueue(NewClip clip, const QDateTime& copiedAt, qint64 limit);
    // Trims the history to `limit` after the clips given so far: a clip still waiting with an
    // older, higher limit cannot undo a lowered one. Never dropped, and not counted as a copy.
    quint64 enqueueTrim(qint64 limit);
    // Every job up to this number has been stored, has failed or was dropped.
    quint64 doneThrough() const;
    // Called on the store's thread, outside the queue's lock, whenever doneThrough() has risen.
    void setOnDone(std::function<void()> onDone);
    // Waits up to `timeout` for every clip given so far to be stored or lost; whether they were.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

private:
    struct Job {
        // None for a trim alone.
        std::optional<NewClip> clip;
        QDateTime copiedAt;
        qint64 limit = 0;
        qint64 bytes = 0;
        quint64 number = 0;
    };
    enum class Result { stored, busy, failed };

    void run();
    Result store(const Job& job);
    // Drops the oldest waiting clips past the bounds; the newest always stays.
    void dropPastBounds();
    void reportDropped();

    std::shared_ptr<HistoryStore> m_store;
    Bounds m_bounds;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_waiting;
    qint64 m_waitingBytes = 0;
    qsizetype m_waitingClips = 0;
    bool m_storing = false;
    bool m_stopping = false;
    qint64 m_dropped = 0;
    // Clips that still waited for a held database when the queue was ended.
    qint64 m_droppedAtStop = 0;
    quint64 m_lastNumber = 0;
    quint64 m_doneThrough = 0;
    std::function<void()> m_onDone;
    std::unique_ptr<QThread> m_thread;
};
