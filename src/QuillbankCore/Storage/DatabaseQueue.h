#pragma once

#include "DatabaseConnection.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

// The one way into a connection: each block runs alone, in the order the callers reach the lock,
// and the caller waits until its block is done. Blocks must not start another block of the same
// queue (it would wait for itself).
class DatabaseQueue final {
public:
    explicit DatabaseQueue(std::unique_ptr<DatabaseConnection> connection);
    ~DatabaseQueue();

    // A block outside any transaction (set-up and migrations).
    template <class Block> auto inDatabase(Block&& block) {
        std::lock_guard lock(m_mutex);
        return block(connection());
    }

    // A DEFERRED transaction on a query-only connection: the block cannot change the database.
    // Committed when the block returns, rolled back when it throws; the block's error is thrown
    // unchanged.
    template <class Block> auto read(Block&& block) {
        std::lock_guard lock(m_mutex);
        (void)connection();
        return inTransaction(block, &DatabaseQueue::beginRead, &DatabaseQueue::endRead);
    }

    // An IMMEDIATE transaction, committed when the block returns and rolled back when it throws;
    // the block's error is thrown unchanged. When SQLite itself ended the transaction during the
    // block, the write fails with SQLITE_ABORT "Transaction was aborted".
    template <class Block> auto write(Block&& block) {
        std::lock_guard lock(m_mutex);
        (void)connection();
        return inTransaction(block, &DatabaseQueue::beginWrite, &DatabaseQueue::endWrite);
    }

    // Runs a last block, once the blocks under way are done, then closes the connection for good:
    // every block asked for afterwards throws a DatabaseError.
    void close(const std::function<void(DatabaseConnection&)>& last);

private:
    // The connection, or a DatabaseError once it is closed.
    DatabaseConnection& connection();

    using Begin = void (DatabaseQueue::*)();
    using End = void (DatabaseQueue::*)(bool blockSucceeded);

    template <class Block> auto inTransaction(Block& block, Begin begin, End end) {
        using Result = std::invoke_result_t<Block&, DatabaseConnection&>;
        (this->*begin)();
        if constexpr (std::is_void_v<Result>) {
            runBlock([&] { block(*m_connection); }, end);
            (this->*end)(true);
        } else {
            std::optional<Result> result;
            runBlock([&] { result.emplace(block(*m_connection)); }, end);
            (this->*end)(true);
            return std::move(*result);
        }
    }

    // Runs the block; when it throws, ends the transaction as failed and rethrows.
    void runBlock(const std::function<void()>& run, End end);
    void beginRead();
    void endRead(bool blockSucceeded);
    void beginWrite();
    void endWrite(bool blockSucceeded);
    // Rolls back while a transaction is open; a failing rollback is dropped so that the error
    // that caused it reaches the caller.
    void rollbackQuietly() noexcept;

    std::mutex m_mutex;
    std::unique_ptr<DatabaseConnection> m_connection;
};
