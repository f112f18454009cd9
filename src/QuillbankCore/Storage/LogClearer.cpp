#include "LogClearer.h"

#include "DatabaseConnection.h"
#include "DatabaseQueue.h"
#include "DatabaseRow.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

constexpr std::chrono::milliseconds firstRetryDelay{25};
// A reader may stay for hours; an attempt it refuses costs a few system calls.
constexpr std::chrono::milliseconds longestRetryDelay{2000};

} // namespace

LogClearer::LogClearer(DatabaseQueue& queue, int busyTimeoutMilliseconds)
    : m_queue(queue)
    , m_busyTimeoutMilliseconds(busyTimeoutMilliseconds) {}

LogClearer::~LogClearer() {
    stop();
}

void LogClearer::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool LogClearer::attempt() {
    try {
        return m_queue.inDatabase([this](DatabaseConnection& connection) {
            // With a busy timeout, a truncating checkpoint waits for every reader to leave the
            // log, holding the store's connection all the while.
            connection.setBusyTimeout(0);
            bool busy = true;
            try {
                connection.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {},
                                 [&](const DatabaseRow& row) { busy = row.int64("busy") != 0; });
            } catch (...) {
                connection.setBusyTimeout(m_busyTimeoutMilliseconds);
                throw;
            }
            connection.setBusyTimeout(m_busyTimeoutMilliseconds);
            return !busy;
        });
    } catch (const std::exception&) {
        return false; // another process writing, say: tried again like a refusal
    }
}

void LogClearer::clear() {
    std::uint64_t requestedBefore = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        requestedBefore = m_requested;
    }
    const bool cleared = attempt();
    std::lock_guard lock(m_mutex);
    if (cleared) {
        m_answered = std::max(m_answered, requestedBefore);
        return;
    }
    ++m_requested;
    if (!m_thread.joinable() && !m_stopping)
        m_thread = std::thread([this] { retryUntilCleared(); });
    m_wake.notify_all();
}

void LogClearer::retryUntilCleared() {
    std::unique_lock lock(m_mutex);
    std::chrono::milliseconds delay = firstRetryDelay;
    while (!m_stopping) {
        if (m_answered >= m_requested) {
            m_wake.wait(lock, [this] { return m_stopping || m_answered < m_requested; });
            delay = firstRetryDelay;
            continue;
        }
        if (m_wake.wait_for(lock, delay, [this] { return m_stopping; }))
            break;
        const std::uint64_t requested = m_requested;
        lock.unlock();
        const bool cleared = attempt();
        lock.lock();
        if (cleared)
            m_answered = std::max(m_answered, requested);
        else
            delay = std::min(delay * 2, longestRetryDelay);
    }
}
