#include "ClipStoreQueue.h"

#include "Storage/DatabaseError.h"
#include "Storage/HistoryStore.h"

#include <QThread>

#include <sqlite3.h>

#include <cstdio>

namespace {

qint64 sizeOf(const NewClip& clip) {
    qint64 bytes = clip.blobData ? clip.blobData->size() : 0;
    if (clip.textContent)
        bytes += clip.textContent->size();
    return bytes;
}

bool isBusy(const DatabaseError& error) {
    return error.resultCode() == SQLITE_BUSY || error.resultCode() == SQLITE_LOCKED;
}

} // namespace

ClipStoreQueue::ClipStoreQueue(std::shared_ptr<HistoryStore> store)
    : ClipStoreQueue(std::move(store), Bounds{}) {}

ClipStoreQueue::ClipStoreQueue(std::shared_ptr<HistoryStore> store, Bounds bounds,
                               const QString& pendingRemovalsPath)
    : m_store(std::move(store))
    , m_bounds(bounds) {
    if (!pendingRemovalsPath.isEmpty()) {
        m_pendingRemovals.emplace(pendingRemovalsPath);
        // Asked for before this start: done before anything of this one.
        for (const PendingRemovalsFile::Removal& removal : m_pendingRemovals->read()) {
            Job job;
            job.kind = Kind::removal;
            job.id = removal.id;
            m_waiting.push_back(std::move(job));
        }
        m_pendingFileExists = !m_waiting.empty();
    }
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName("Capture store work");
    m_thread->start();
}

ClipStoreQueue::~ClipStoreQueue() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread->wait();
    reportDropped();
    if (m_droppedAtStop > 0)
        std::fprintf(stderr,
                     "quillbank: %lld %s not recorded: another program held the history database "
                     "until Quillbank quit\n",
                     static_cast<long long>(m_droppedAtStop),
                     m_droppedAtStop == 1 ? "copy was" : "copies were");
}

quint64 ClipStoreQueue::push(Job job) {
    quint64 number = 0;
    {
        const std::lock_guard lock(m_mutex);
        number = ++m_lastNumber;
        job.number = number;
        if (job.kind == Kind::clip) {
            m_waitingBytes += job.bytes;
            ++m_waitingClips;
        }
        if (job.kind == Kind::removal)
            m_pendingFileStale = true;
        m_waiting.push_back(std::move(job));
        dropPastBounds();
    }
    m_wake.notify_all();
    return number;
}

quint64 ClipStoreQueue::enqueue(NewClip clip, const QDateTime& copiedAt, qint64 limit) {
    Job job;
    job.bytes = sizeOf(clip);
    job.clip = std::move(clip);
    job.at = copiedAt;
    job.limit = limit;
    return push(std::move(job));
}

quint64 ClipStoreQueue::enqueueTrim(qint64 limit) {
    Job job;
    job.kind = Kind::trim;
    job.limit = limit;
    return push(std::move(job));
}

void ClipStoreQueue::enqueueRemoval(const QString& id, RemovalDone done) {
    Job job;
    job.kind = Kind::removal;
    job.id = id;
    job.done = std::move(done);
    push(std::move(job));
}

void ClipStoreQueue::enqueueClear(RemovalDone done) {
    {
        const std::lock_guard lock(m_mutex);
        // The job in the store's hands cannot be taken back: the clear removes it once stored.
        const auto first = m_waiting.begin() + (m_storing ? 1 : 0);
        for (auto job = first; job != m_waiting.end();) {
            if (job->kind != Kind::clip) {
                ++job;
                continue;
            }
            m_waitingBytes -= job->bytes;
            --m_waitingClips;
            job = m_waiting.erase(job);
        }
    }
    Job job;
    job.kind = Kind::removal;
    job.done = std::move(done);
    push(std::move(job));
}

void ClipStoreQueue::enqueueMarkUsed(const QString& id, const QDateTime& usedAt) {
    Job job;
    job.kind = Kind::markUsed;
    job.at = usedAt;
    job.id = id;
    push(std::move(job));
}

quint64 ClipStoreQueue::doneThrough() const {
    const std::lock_guard lock(m_mutex);
    return m_doneThrough;
}

void ClipStoreQueue::setOnDone(std::function<void()> onDone) {
    const std::lock_guard lock(m_mutex);
    m_onDone = std::move(onDone);
}

bool ClipStoreQueue::waitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, timeout,
                           [this] { return m_waiting.empty() && !m_storing && !m_finishing; });
}

void ClipStoreQueue::dropPastBounds() {
    // The job in the store's hands cannot be taken back, only clips are ever dropped, and the
    // newest clip always stays.
    auto candidate = m_waiting.begin() + (m_storing ? 1 : 0);
    while (m_waitingClips > 1 &&
           (m_waitingClips > m_bounds.maxClips || m_waitingBytes > m_bounds.maxBytes)) {
        while (candidate != m_waiting.end() && candidate->kind != Kind::clip)
            ++candidate;
        if (candidate == m_waiting.end() || candidate + 1 == m_waiting.end())
            return;
        m_waitingBytes -= candidate->bytes;
        --m_waitingClips;
        candidate = m_waiting.erase(candidate);
        ++m_dropped;
    }
}

void ClipStoreQueue::reportDropped() {
    qint64 dropped = 0;
    {
        const std::lock_guard lock(m_mutex);
        dropped = std::exchange(m_dropped, 0);
    }
    if (dropped == 0)
        return;
    std::fprintf(stderr,
                 "quillbank: %lld %s not recorded: another program held the history "
                 "database, and only the last %lld copies (at most %lld MiB) wait for it\n",
                 static_cast<long long>(dropped), dropped == 1 ? "copy was" : "copies were",
                 static_cast<long long>(m_bounds.maxClips),
                 static_cast<long long>(m_bounds.maxBytes >> 20));
}

QList<PendingRemovalsFile::Removal> ClipStoreQueue::removalsInQueue() const {
    QList<PendingRemovalsFile::Removal> removals;
    for (const Job& job : m_waiting) {
        if (job.kind == Kind::removal)
            removals.append(PendingRemovalsFile::Removal{job.id});
    }
    return removals;
}

void ClipStoreQueue::keepPendingRemovals(std::unique_lock<std::mutex>& lock) {
    if (!m_pendingRemovals || !m_pendingFileStale)
        return;
    m_pendingFileStale = false;
    const QList<PendingRemovalsFile::Removal> removals = removalsInQueue();
    if (removals.isEmpty() && !m_pendingFileExists)
        return;
    lock.unlock();
    const bool written = m_pendingRemovals->write(removals);
    lock.lock();
    if (written)
        m_pendingFileExists = !removals.isEmpty();
}

ClipStoreQueue::Result ClipStoreQueue::perform(const Job& job) {
    // A job that fails for any reason but a busy database is lost: the user is told, except of a
    // mark of use, which the paste does not depend on.
    const auto failed = [&](const char* why) {
        if (job.kind == Kind::clip)
            std::fprintf(stderr, "quillbank: a copy was not recorded: %s\n", why);
        else if (job.kind == Kind::removal)
            std::fprintf(stderr, "quillbank: cannot %s: %s\n",
                         job.id ? "remove the entry" : "clear the history", why);
        return Result::failed;
    };
    try {
        switch (job.kind) {
        case Kind::clip:
            m_store->addAndEnforceLimit(*job.clip, job.at, job.limit);
            break;
        case Kind::trim:
            m_store->enforceLimit(job.limit);
            break;
        case Kind::removal:
            if (job.id)
                m_store->remove(*job.id);
            else
                m_store->removeAll();
            break;
        case Kind::markUsed:
            m_store->markUsed(*job.id, job.at);
            break;
        }
        return Result::done;
    } catch (const DatabaseError& error) {
        return isBusy(error) ? Result::busy : failed(error.what());
    } catch (const std::exception& error) {
        return failed(error.what());
    } catch (...) {
        return failed("unknown error");
    }
}

void ClipStoreQueue::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_waiting.empty() || m_stopping; });
        if (m_waiting.empty())
            return;
        // Taken out only once done: while it waits for the database it counts as waiting.
        Job job = m_waiting.front();
        m_storing = true;
        lock.unlock();
        const Result result = perform(job);
        lock.lock();
        m_storing = false;
        if (result == Result::busy) {
            // Should the program end before the database answers, the removals are not lost.
            keepPendingRemovals(lock);
            // At the shutdown, nobody waits for the database any longer.
            if (m_stopping) {
                m_droppedAtStop += m_waitingClips;
                m_waitingClips = 0;
                m_waitingBytes = 0;
                m_waiting.clear();
                m_idle.notify_all();
                return;
            }
            m_wake.wait_for(lock, m_bounds.retryDelay, [this] { return m_stopping; });
            continue;
        }
        if (m_waiting.front().kind == Kind::clip)
            --m_waitingClips;
        m_waiting.pop_front();
        if (job.kind == Kind::removal) {
            // A Clear History done must never be done again at the next start, after the
            // copies that followed it.
            m_pendingFileStale = true;
            if (m_pendingFileExists)
                keepPendingRemovals(lock);
        }
        // Jobs leave in the order given, except dropped ones, which always have a later job behind
        // them: once this one is done with, so is every job before it.
        m_doneThrough = job.number;
        const bool report = result == Result::done && m_dropped > 0;
        m_finishing = true;
        const std::function<void()> onDone = m_onDone;
        lock.unlock();
        if (job.done)
            job.done(result == Result::done);
        // The content is freed outside the lock: a large one takes a while to give back, and the
        // main thread hands over the next clip under that lock. Until then it counts.
        const qint64 bytes = job.bytes;
        job = {};
        if (report)
            reportDropped();
        if (onDone)
            onDone();
        lock.lock();
        m_waitingBytes -= bytes;
        m_finishing = false;
        if (m_waiting.empty())
            m_idle.notify_all();
    }
}
