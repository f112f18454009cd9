#pragma once

#include "Capture/PendingRemovalsFile.h"
#include "Storage/NewClip.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class HistoryStore;
class QThread;

// Does the store's work on a thread of its own, one job at a time and in the order given:
// captured clips, trims, removals and marks of use. The history thus keeps the order of the
// copies, a removal or a Clear History covers everything asked for before it, and nobody else
// waits for the store. While another process holds the database, the jobs wait here and are done
// once it answers; so that the memory stays bounded, only the newest clips are kept (see Bounds),
// and one line on stderr says how many were dropped. Any other failure loses that one job, with a
// line on stderr.
//
// Removals are never dropped. Those still waiting for the database when the queue ends are kept in
// the pending-removals file, and the next queue on the same file does them before anything else.
class ClipStoreQueue final {
public:
    struct Bounds {
        qsizetype maxClips = 100;
        // The clips waiting and the one the store is working on, together.
        qint64 maxBytes = qint64(64) << 20;
        // Between two tries of a database that another process holds. The store's own busy
        // wait comes on top of it.
        std::chrono::milliseconds retryDelay{100};
    };
    // Runs on the queue's thread once the removal is done (true) or has failed for another
    // reason than a busy database (false).
    using RemovalDone = std::function<void(bool removed)>;

    explicit ClipStoreQueue(std::shared_ptr<HistoryStore> store);
    // `pendingRemovalsPath`: where removals that wait for the database at the end are kept, and
    // taken from at the start (first of all the work); empty for nowhere.
    ClipStoreQueue(std::shared_ptr<HistoryStore> store, Bounds bounds,
                   const QString& pendingRemovalsPath = {});
    // Does the job in hand; the waiting ones only while the database answers. Removals left
    // then go to the pending-removals file.
    ~ClipStoreQueue();
    ClipStoreQueue(const ClipStoreQueue&) = delete;
    ClipStoreQueue& operator=(const ClipStoreQueue&) = delete;

    // `copiedAt` becomes the entry's time, whenever it is stored; the history is then trimmed
    // to `limit`. Gives the job's number: the numbers of the jobs rise from 1 in the order given.
    quint64 enqueue(NewClip clip, const QDateTime& copiedAt, qint64 limit);
    // Trims the history to `limit` after the clips given so far: a clip still waiting with an
    // older, higher limit cannot undo a lowered one. Never dropped, and not counted as a copy.
    quint64 enqueueTrim(qint64 limit);
    // Removes the entry `id`, with its blob file, after the work given so far.
    void enqueueRemoval(const QString& id, RemovalDone done = {});
    // Removes every entry after the work given so far. The clips that wait for the store are
    // dropped at once: they would be removed anyway, and their bytes never reach the disk.
    void enqueueClear(RemovalDone done = {});
    // Sets the entry's last use to `usedAt` after the work given so far.
    void enqueueMarkUsed(const QString& id, const QDateTime& usedAt);
    // Every job up to this number has been done, has failed or was dropped.
    quint64 doneThrough() const;
    // Called on the store's thread, outside the queue's lock, whenever doneThrough() has risen.
    void setOnDone(std::function<void()> onDone);
    // Waits up to `timeout` for every job given so far to be done or lost; whether they were.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

private:
    enum class Kind { clip, trim, removal, markUsed };
    struct Job {
        Kind kind = Kind::clip;
        std::optional<NewClip> clip;
        // The copy's or the use's time.
        QDateTime at;
        qint64 limit = 0;
        qint64 bytes = 0;
        // A removal's entry, none for the whole history; the entry marked as used.
        std::optional<QString> id;
        RemovalDone done;
        quint64 number = 0;
    };
    enum class Result { done, busy, failed };

    // Gives the job's number.
    quint64 push(Job job);
    void run();
    Result perform(const Job& job);
    // Drops the oldest waiting clips past the bounds; the newest always stays.
    void dropPastBounds();
    void reportDropped();
    // The removals in the queue, the one in hand included, oldest first.
    QList<PendingRemovalsFile::Removal> removalsInQueue() const;
    // Brings the pending-removals file up to the queue when it is behind. Called with the lock
    // held; the file is written without it.
    void keepPendingRemovals(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<HistoryStore> m_store;
    Bounds m_bounds;
    std::optional<PendingRemovalsFile> m_pendingRemovals;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_waiting;
    qint64 m_waitingBytes = 0;
    qsizetype m_waitingClips = 0;
    bool m_storing = false;
    // The job just done still has its answer to give or its bytes to free.
    bool m_finishing = false;
    bool m_stopping = false;
    qint64 m_dropped = 0;
    // Clips that still waited for a held database when the queue was ended.
    qint64 m_droppedAtStop = 0;
    // The file holds removals; whether it lags behind the queue's.
    bool m_pendingFileExists = false;
    bool m_pendingFileStale = false;
    quint64 m_lastNumber = 0;
    quint64 m_doneThrough = 0;
    std::function<void()> m_onDone;
    std::unique_ptr<QThread> m_thread;
};
