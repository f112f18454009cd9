#pragma once

#include "DatabaseValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class DatabaseRow;
struct sqlite3;
struct sqlite3_stmt;

// One prepared statement. Every run binds its positional arguments afresh and leaves the statement
// reset, so that it holds no lock between runs and can be run again.
class Statement final {
public:
    // Throws DatabaseError when SQLite refuses the text. A persistent statement is one the
    // connection keeps for reuse.
    Statement(sqlite3* connection, QString sql, bool persistent);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const QString& sql() const { return m_sql; }

    // Runs the statement to its end; throws DatabaseError.
    void execute(const QList<DatabaseValue>& arguments);
    // Hands every row to onRow; throws DatabaseError, or what onRow throws.
    void query(const QList<DatabaseValue>& arguments,
               const std::function<void(const DatabaseRow&)>& onRow);

private:
    // Binds every argument; the UTF-8 form of each QString goes to `converted`, which must
    // outlive the bindings.
    void bind(const QList<DatabaseValue>& arguments, QList<QByteArray>& converted);
    int bindText(int index, const QByteArray& utf8);
    // True while there is a row.
    bool step(const QList<DatabaseValue>& arguments);

    sqlite3* m_connection;
    sqlite3_stmt* m_statement = nullptr;
    QString m_sql;
};
