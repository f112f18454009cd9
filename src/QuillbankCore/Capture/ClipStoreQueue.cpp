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

ClipStoreQueue::ClipStoreQueue(std::shared_ptr<HistoryStore> store, Bounds bounds)
    : m_store(std::move(store))
    , m_bounds(bounds)
    , m_thread(QThread::create([this] { run(); })) {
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

quint64 ClipStoreQueue::enqueue(NewClip clip, const QDateTime& copiedAt, qint64 limit) {
    quint64 number = 0;
    {
        const std::lock_guard lock(m_mutex);
        const qint64 bytes = sizeOf(clip);
        number = ++m_lastNumber;
        m_waiting.push_back(Job{std::move(clip), copiedAt, limit, bytes, number});
        m_waitingBytes += bytes;
        ++m_waitingClips;
        dropPastBounds();
    }
    m_wake.notify_all();
    return number;
}

quint64 ClipStoreQueue::enqueueTrim(qint64 limit) {
    quint64 number = 0;
    {
        const std::lock_guard lock(m_mutex);
        number = ++m_lastNumber;
        m_waiting.push_back(Job{std::nullopt, QDateTime(), limit, 0, number});
    }
    m_wake.notify_all();
    return number;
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
    return m_idle.wait_for(lock, timeout, [this] { return m_waiting.empty() && !m_storing; });
}

void ClipStoreQueue::dropPastBounds() {
    // The job in the store's hands cannot be taken back, trims are never dropped, and the newest
    // clip always stays.
    auto candidate = m_waiting.begin() + (m_storing ? 1 : 0);
    while (m_waitingClips > 1 &&
           (m_waitingClips > m_bounds.maxClips || m_waitingBytes > m_bounds.maxBytes)) {
        while (candidate != m_waiting.end() && !candidate->clip)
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

ClipStoreQueue::Result ClipStoreQueue::store(const Job& job) {
    // A copy that cannot be stored for any reason but a busy database is lost: the user is told.
    const auto failed = [&](const char* why) {
        if (job.clip)
            std::fprintf(stderr, "quillbank: a copy was not recorded: %s\n", why);
        return Result::failed;
    };
    try {
        if (job.clip)
            m_store->addAndEnforceLimit(*job.clip, job.copiedAt, job.limit);
        else
            m_store->enforceLimit(job.limit);
        return Result::stored;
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
        // Taken out only once stored: while it waits for the database it counts as waiting.
        Job job = m_waiting.front();
        m_storing = true;
        lock.unlock();
        const Result result = store(job);
        lock.lock();
        m_storing = false;
        if (result == Result::busy) {
            // At the shutdown, nobody waits for the database any longer.
            if (m_stopping) {
                m_droppedAtStop += m_waitingClips;
                m_waitingClips = 0;
                m_waiting.clear();
                m_idle.notify_all();
                return;
            }
            m_wake.wait_for(lock, m_bounds.retryDelay, [this] { return m_stopping; });
            continue;
        }
        m_waitingBytes -= m_waiting.front().bytes;
        if (m_waiting.front().clip)
            --m_waitingClips;
        m_waiting.pop_front();
        // Jobs leave in the order given, except dropped ones, which always have a later job behind
        // them: once this one is done with, so is every job before it.
        m_doneThrough = job.number;
        const bool report = result == Result::stored && m_dropped > 0;
        if (m_waiting.empty())
            m_idle.notify_all();
        const std::function<void()> onDone = m_onDone;
        lock.unlock();
        // The content is freed outside the lock: a large one takes a while to give back, and the
        // main thread hands over the next clip under that lock.
        job = {};
        if (report)
            reportDropped();
        if (onDone)
            onDone();
        lock.lock();
    }
}
