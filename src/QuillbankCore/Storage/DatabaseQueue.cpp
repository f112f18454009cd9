#include "DatabaseQueue.h"

#include "DatabaseError.h"

#include <sqlite3.h>

namespace {

const QString beginDeferred = QStringLiteral("BEGIN DEFERRED TRANSACTION");
const QString beginImmediate = QStringLiteral("BEGIN IMMEDIATE TRANSACTION");
const QString commit = QStringLiteral("COMMIT TRANSACTION");
const QString rollback = QStringLiteral("ROLLBACK TRANSACTION");
const QString queryOnlyOn = QStringLiteral("PRAGMA query_only = 1");
const QString queryOnlyOff = QStringLiteral("PRAGMA query_only = 0");

} // namespace

DatabaseQueue::DatabaseQueue(std::unique_ptr<DatabaseConnection> connection)
    : m_connection(std::move(connection)) {}

DatabaseQueue::~DatabaseQueue() = default;

DatabaseConnection& DatabaseQueue::connection() {
    if (!m_connection)
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("the history database was closed"));
    return *m_connection;
}

void DatabaseQueue::close(const std::function<void(DatabaseConnection&)>& last) {
    std::lock_guard lock(m_mutex);
    if (!m_connection)
        return;
    try {
        last(*m_connection);
    } catch (...) {
        m_connection.reset();
        throw;
    }
    m_connection.reset();
}

void DatabaseQueue::runBlock(const std::function<void()>& run, End end) {
    try {
        run();
    } catch (...) {
        (this->*end)(false);
        throw;
    }
}

void DatabaseQueue::rollbackQuietly() noexcept {
    if (!m_connection->isInTransaction())
        return;
    try {
        m_connection->execute(rollback);
    } catch (...) {
    }
}

void DatabaseQueue::beginRead() {
    m_connection->execute(queryOnlyOn);
    try {
        m_connection->execute(beginDeferred);
    } catch (...) {
        try {
            m_connection->execute(queryOnlyOff);
        } catch (...) {
        }
        throw;
    }
}

void DatabaseQueue::endRead(bool blockSucceeded) {
    if (!blockSucceeded) {
        rollbackQuietly();
        try {
            m_connection->execute(queryOnlyOff);
        } catch (...) {
        }
        return;
    }
    try {
        if (m_connection->isInTransaction())
            m_connection->execute(commit);
    } catch (...) {
        endRead(false);
        throw;
    }
    m_connection->execute(queryOnlyOff);
}

void DatabaseQueue::beginWrite() {
    m_connection->execute(beginImmediate);
}

void DatabaseQueue::endWrite(bool blockSucceeded) {
    if (!blockSucceeded) {
        rollbackQuietly();
        return;
    }
    if (!m_connection->isInTransaction())
        throw DatabaseError(SQLITE_ABORT, QStringLiteral("Transaction was aborted"));
    try {
        m_connection->execute(commit);
    } catch (...) {
        rollbackQuietly();
        throw;
    }
}
