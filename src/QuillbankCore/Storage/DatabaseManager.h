#pragma once

#include "DatabaseQueue.h"
#include "LogClearer.h"

#include <QString>

#include <memory>
#include <optional>

// The history database: opens or creates the file, sets up its one connection and brings the
// schema up to date. Its queue is the only way into the database.
class DatabaseManager final {
public:
    static const QString createClipboardItemMigration;
    static const QString indexRecencyMigration;
    static constexpr int busyTimeoutMilliseconds = 2000;

    // Throws the error of the first step that fails; the connection is closed then, and a file
    // created by the attempt stays on disk.
    explicit DatabaseManager(const QString& path);
    ~DatabaseManager();

    DatabaseQueue& dbQueue() { return *m_dbQueue; }

    const QString& path() const { return m_path; }

    // False once the file at the path is no longer the one this manager opened: it was deleted,
    // or another file was moved or written there. A stat() call, cheap enough before every write.
    bool isFileAtPathTheOpenOne() const;

    // Rows removed with secure_delete are overwritten in the file, but their earlier pages stay in
    // the write-ahead log until it wraps round: this copies the log into the file and empties it.
    // It never waits for a reader of another process: while one is still in the log, the log is
    // emptied in the background once the reader has left (LogClearer).
    void clearLog();

    // Ends this manager once another file, or none, is at the path. The write-ahead log and its
    // index are found by the path's name: the connection must neither share them with the file
    // now there nor remove them from under it when it closes. Closes the connection, keeping
    // SQLite from deleting them by name, and removes them where they are still its own. Every
    // block asked for afterwards throws a DatabaseError.
    void retire();

private:
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    static std::optional<FileIdentity> identityAt(const QString& path);

    QString m_path;
    std::unique_ptr<DatabaseQueue> m_dbQueue;
    // After the queue: it is stopped before the queue goes.
    std::unique_ptr<LogClearer> m_logClearer;
    std::optional<FileIdentity> m_openIdentity;
    // The write-ahead log's and its index's, where the connection uses them.
    std::optional<FileIdentity> m_logIdentity;
    std::optional<FileIdentity> m_logIndexIdentity;
};
