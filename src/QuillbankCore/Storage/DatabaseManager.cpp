#include "DatabaseManager.h"

#include "ClipboardItemRecord.h"
#include "DatabaseMigrator.h"
#include "Statement.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

const QString DatabaseManager::createClipboardItemMigration =
    QStringLiteral("v1_createClipboardItem");

namespace {

// The history holds whatever the user copied: the file is created readable by its owner alone.
// SQLite gives its journal the same mode.
void createPrivateFileIfMissing(const QString& path) {
    if (QFileInfo::exists(path))
        return;
    QFile file(path);
    // When this fails (a missing folder, say), the open that follows reports why.
    file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::unique_ptr<DatabaseConnection> openConnection(const QString& path) {
    createPrivateFileIfMissing(path);
    auto connection = std::make_unique<DatabaseConnection>(path);
    connection->setBusyTimeout(DatabaseManager::busyTimeoutMilliseconds);
    // A double-quoted token is always an identifier, never a string literal.
    connection->setConfigOption(SQLITE_DBCONFIG_DQS_DDL, 0);
    connection->setConfigOption(SQLITE_DBCONFIG_DQS_DML, 0);
    connection->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    // The trim after every capture reads a column of every row; with SQLite's default cache
    // (2 MiB) a history of a few thousand entries is read from the file each time.
    connection->execute(QStringLiteral("PRAGMA cache_size = -16384"));
    // Opening does not read the file; this does, and fails on a file that is not a database.
    Statement validation(connection->handle(),
                         QStringLiteral("SELECT * FROM sqlite_master LIMIT 1"), false);
    validation.execute({});
    return connection;
}

DatabaseMigrator migrator() {
    DatabaseMigrator migrator;
    migrator.registerMigration(DatabaseManager::createClipboardItemMigration,
                               [](DatabaseConnection& connection) {
                                   connection.execute(ClipboardItemRecord::createTableStatement());
                                   connection.execute(ClipboardItemRecord::createIndexStatement());
                               });
    return migrator;
}

} // namespace

DatabaseManager::DatabaseManager(const QString& path)
    : m_dbQueue(std::make_unique<DatabaseQueue>(openConnection(path))) {
    migrator().migrate(*m_dbQueue);
}

DatabaseManager::~DatabaseManager() = default;
