#pragma once

#include "DatabaseValue.h"

#include <QList>
#include <QString>

#include <exception>
#include <string>

// A failure reported by SQLite, with the statement that failed when there was one. The arguments
// are kept for the caller but left out of what(): they may hold what the user copied.
class DatabaseError final : public std::exception {
public:
    DatabaseError(int extendedResultCode, QString message, QString sql = {},
                  QList<DatabaseValue> arguments = {});

    // SQLite's extended result code; its low byte is the primary result code.
    int extendedResultCode() const { return m_extendedResultCode; }
    int resultCode() const { return m_extendedResultCode & 0xff; }
    const QString& message() const { return m_message; }
    const QString& sql() const { return m_sql; }
    const QList<DatabaseValue>& arguments() const { return m_arguments; }

    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_extendedResultCode;
    QString m_message;
    QString m_sql;
    QList<DatabaseValue> m_arguments;
    std::string m_what;
};
