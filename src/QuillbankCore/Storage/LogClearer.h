#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class DatabaseQueue;

// Empties the write-ahead log of the history's connection, so that the earlier pages of removed
// entries do not stay on disk. A reader of another process that is still in the log keeps it from
// being emptied; the clearer then tries again in the background, at growing intervals, until it
// succeeds. No attempt waits for another connection, so the store's work never stands behind a
// reader. Without a write-ahead log there is nothing to clear and every attempt succeeds.
class LogClearer final {
public:
    // `busyTimeoutMilliseconds` is the connection's usual busy timeout, set again after each
    // attempt.
    LogClearer(DatabaseQueue& queue, int busyTimeoutMilliseconds);
    ~LogClearer();
    LogClearer(const LogClearer&) = delete;
    LogClearer& operator=(const LogClearer&) = delete;

    // Tries at once on the caller's thread; when refused, leaves the log to the background.
    void clear();

    // Ends the background attempts, waiting for one under way (the connection is about to close).
    void stop();

private:
    // True once the log is empty.
    bool attempt();
    void retryUntilCleared();

    DatabaseQueue& m_queue;
    const int m_busyTimeoutMilliseconds;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Requests are numbered; an attempt that succeeds answers every request made before it began.
    std::uint64_t m_requested = 0;
    std::uint64_t m_answered = 0;
    bool m_stopping = false;
    std::thread m_thread; // started by the first refusal
};
