#pragma once

#include "DatabaseValue.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>

class DatabaseRow;
class Statement;
struct sqlite3;

// One open SQLite connection. It has no lock of its own (it is opened without SQLite's connection
// mutex): DatabaseQueue keeps it to one thread at a time. Statements run through execute() and
// query() are prepared once and kept for the life of the connection.
class DatabaseConnection final {
public:
    // Read-write, created when missing, no connection mutex, extended result codes.
    static const int openFlags;

    // Opens or creates the file; throws DatabaseError.
    explicit DatabaseConnection(const QString& path);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // Both throw DatabaseError; query() also throws what onRow throws.
    void execute(const QString& sql, const QList<DatabaseValue>& arguments = {});
    void query(const QString& sql, const QList<DatabaseValue>& arguments,
               const std::function<void(const DatabaseRow&)>& onRow);

    // Rows changed by the latest INSERT, UPDATE or DELETE.
    qint64 changes() const;
    // False once SQLite has ended the transaction (commit, rollback, or an error that aborted it).
    bool isInTransaction() const;

    void setBusyTimeout(int milliseconds);
    // sqlite3_db_config for an option that takes an int and reports it back; throws DatabaseError.
    void setConfigOption(int option, int value);

    // The underlying handle, for diagnostics such as statement tracing.
    sqlite3* handle() const { return m_connection; }

private:
    Statement& statement(const QString& sql);

    sqlite3* m_connection = nullptr;
    std::unordered_map<QString, std::unique_ptr<Statement>> m_statements;
};
