#include "DatabaseConnection.h"

#include "DatabaseError.h"
#include "DatabaseRow.h"
#include "Statement.h"

#include <sqlite3.h>

const int DatabaseConnection::openFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;

DatabaseConnection::DatabaseConnection(const QString& path) {
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &m_connection, openFlags, nullptr);
    if (code != SQLITE_OK) {
        const DatabaseError error(m_connection ? sqlite3_extended_errcode(m_connection) : code,
                                  m_connection ? QString::fromUtf8(sqlite3_errmsg(m_connection))
                                               : QString::fromUtf8(sqlite3_errstr(code)));
        sqlite3_close(m_connection);
        throw error;
    }
}

DatabaseConnection::~DatabaseConnection() {
    // Every statement must be finalized before the connection closes.
    m_statements.clear();
    sqlite3_close(m_connection);
}

Statement& DatabaseConnection::statement(const QString& sql) {
    auto found = m_statements.find(sql);
    if (found == m_statements.end())
        found =
            m_statements.emplace(sql, std::make_unique<Statement>(m_connection, sql, true)).first;
    return *found->second;
}

void DatabaseConnection::execute(const QString& sql, const QList<DatabaseValue>& arguments) {
    statement(sql).execute(arguments);
}

void DatabaseConnection::query(const QString& sql, const QList<DatabaseValue>& arguments,
                               const std::function<void(const DatabaseRow&)>& onRow) {
    statement(sql).query(arguments, onRow);
}

qint64 DatabaseConnection::changes() const {
    return sqlite3_changes64(m_connection);
}

bool DatabaseConnection::isInTransaction() const {
    return sqlite3_get_autocommit(m_connection) == 0;
}

void DatabaseConnection::setBusyTimeout(int milliseconds) {
    sqlite3_busy_timeout(m_connection, milliseconds);
}

void DatabaseConnection::setConfigOption(int option, int value) {
    int applied = -1;
    const int code = sqlite3_db_config(m_connection, option, value, &applied);
    if (code != SQLITE_OK) {
        throw DatabaseError(code, QStringLiteral("sqlite3_db_config(%1, %2): %3")
                                      .arg(option)
                                      .arg(value)
                                      .arg(QString::fromUtf8(sqlite3_errstr(code))));
    }
}
