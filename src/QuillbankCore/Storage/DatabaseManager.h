#pragma once

#include "DatabaseQueue.h"

#include <QString>

#include <memory>

// The history database: opens or creates the file, sets up its one connection and brings the
// schema up to date. Its queue is the only way into the database.
class DatabaseManager final {
public:
    static const QString createClipboardItemMigration;
    static constexpr int busyTimeoutMilliseconds = 2000;

    // Throws the error of the first step that fails; the connection is closed then, and a file
    // created by the attempt stays on disk.
    explicit DatabaseManager(const QString& path);
    ~DatabaseManager();

    DatabaseQueue& dbQueue() { return *m_dbQueue; }

private:
    std::unique_ptr<DatabaseQueue> m_dbQueue;
};
