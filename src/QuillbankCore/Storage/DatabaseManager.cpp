#include "DatabaseManager.h"

#include "ClipboardItemRecord.h"
#include "DatabaseError.h"
#include "DatabaseMigrator.h"
#include "DatabaseRow.h"
#include "HistoryTrim.h"
#include "Statement.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

const QString DatabaseManager::createClipboardItemMigration =
    QStringLiteral("v1_createClipboardItem");
const QString DatabaseManager::indexRecencyMigration =
    QStringLiteral("v2_indexClipboardItemRecency");

namespace {

// The history holds whatever the user copied: the file is created readable by its owner alone.
// SQLite gives its journal, log and log index the same mode.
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
    // A removed or trimmed entry may be a password copied by mistake: its bytes are overwritten,
    // not merely marked free, in the file and its journal (for the log, see clearLog()).
    connection->execute(QStringLiteral("PRAGMA secure_delete = ON"));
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
    migrator.registerMigration(DatabaseManager::indexRecencyMigration,
                               [](DatabaseConnection& connection) {
                                   for (const QString& sql : HistoryTrim::createIndexStatements())
                                       connection.execute(sql);
                               });
    return migrator;
}

} // namespace

DatabaseManager::DatabaseManager(const QString& path)
    : m_path(path)
    , m_dbQueue(std::make_unique<DatabaseQueue>(openConnection(path)))
    , m_openIdentity(identityAt(path)) {
    migrator().migrate(*m_dbQueue);
    // Only now that the file is known to be a history: a foreign database is left in its mode.
    // In the write-ahead log, readers (the panel, another process) no longer wait for the writer.
    m_dbQueue->inDatabase([this](DatabaseConnection& connection) {
        try {
            connection.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
        } catch (const DatabaseError&) {
            // Another process holds the file, or its file system shares no memory: the rollback
            // journal serves, only slower.
        }
        // Every commit is synced before it returns, in either mode: a copy once recorded survives
        // a crash of the program and a power loss. (With NORMAL, the log would be synced only
        // when it is copied into the file, and a power loss could take every copy since.)
        connection.execute(QStringLiteral("PRAGMA synchronous = FULL"));
        // The log and its index are created by the first read; from then on they are this
        // connection's, whoever else opens them.
        QString mode;
        connection.query(QStringLiteral("PRAGMA journal_mode"), {},
                         [&](const DatabaseRow& row) { mode = row.text("journal_mode"); });
        connection.query(QStringLiteral("SELECT count(*) FROM sqlite_master"), {},
                         [](const DatabaseRow&) {});
        if (mode.compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0) {
            m_logIdentity = identityAt(m_path + QStringLiteral("-wal"));
            m_logIndexIdentity = identityAt(m_path + QStringLiteral("-shm"));
        }
    });
    m_logClearer = std::make_unique<LogClearer>(*m_dbQueue, busyTimeoutMilliseconds);
    // A log that an earlier run could not empty before it ended (another process was reading it)
    // may still hold the pages of entries removed then.
    if (m_logIdentity)
        m_logClearer->clear();
}

void DatabaseManager::clearLog() {
    m_logClearer->clear();
}

void DatabaseManager::retire() {
    m_logClearer->stop();
    m_dbQueue->close([](DatabaseConnection& connection) {
        int persist = 1;
        sqlite3_file_control(connection.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    });
    const std::pair<QString, std::optional<FileIdentity>> own[] = {
        {m_path + QStringLiteral("-wal"), m_logIdentity},
        {m_path + QStringLiteral("-shm"), m_logIndexIdentity}};
    for (const auto& [path, identity] : own) {
        if (identity && identityAt(path) == identity)
            QFile::remove(path);
    }
}

std::optional<DatabaseManager::FileIdentity> DatabaseManager::identityAt(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

bool DatabaseManager::isFileAtPathTheOpenOne() const {
    const std::optional<FileIdentity> current = identityAt(m_path);
    return current && current == m_openIdentity;
}

DatabaseManager::~DatabaseManager() = default;
