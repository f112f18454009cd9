#include "Statement.h"

#include "DatabaseError.h"
#include "DatabaseRow.h"

#include <sqlite3.h>

namespace {

// Resets the statement however the run ends.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* statement)
        : m_statement(statement) {}
    ~ResetOnExit() {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* m_statement;
};

} // namespace

Statement::Statement(sqlite3* connection, QString sql, bool persistent)
    : m_connection(connection)
    , m_sql(std::move(sql)) {
    const QByteArray text = m_sql.toUtf8();
    const int code =
        sqlite3_prepare_v3(m_connection, text.constData(), int(text.size()),
                           persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_statement, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        throw DatabaseError(sqlite3_extended_errcode(m_connection),
                            QString::fromUtf8(sqlite3_errmsg(m_connection)), m_sql);
    }
    if (!m_statement) // only blanks or a comment
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("empty statement"), m_sql);
}

Statement::~Statement() {
    sqlite3_finalize(m_statement);
}

void Statement::bind(const QList<DatabaseValue>& arguments, QList<QByteArray>& converted) {
    const int expected = sqlite3_bind_parameter_count(m_statement);
    if (expected != arguments.size()) {
        throw DatabaseError(
            SQLITE_RANGE,
            QStringLiteral("expected %1 arguments, got %2").arg(expected).arg(arguments.size()),
            m_sql, arguments);
    }
    for (int i = 0; i < arguments.size(); ++i) {
        const DatabaseValue& value = arguments[i];
        int code = SQLITE_OK;
        if (const auto* number = std::get_if<qint64>(&value)) {
            code = sqlite3_bind_int64(m_statement, i + 1, *number);
        } else if (const auto* text = std::get_if<QString>(&value)) {
            converted.append(text->toUtf8());
            code = bindText(i + 1, converted.constLast());
        } else if (const auto* utf8 = std::get_if<QByteArray>(&value)) {
            code = bindText(i + 1, *utf8);
        } else {
            code = sqlite3_bind_null(m_statement, i + 1);
        }
        if (code != SQLITE_OK) {
            throw DatabaseError(sqlite3_extended_errcode(m_connection),
                                QString::fromUtf8(sqlite3_errmsg(m_connection)), m_sql, arguments);
        }
    }
}

int Statement::bindText(int index, const QByteArray& utf8) {
    // Static: the bytes outlive the run, whose end clears the bindings before they go (see
    // execute() and query()), so SQLite need not copy them.
    return sqlite3_bind_text64(m_statement, index, utf8.constData(), quint64(utf8.size()),
                               SQLITE_STATIC, SQLITE_UTF8);
}

bool Statement::step(const QList<DatabaseValue>& arguments) {
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    throw DatabaseError(sqlite3_extended_errcode(m_connection),
                        QString::fromUtf8(sqlite3_errmsg(m_connection)), m_sql, arguments);
}

void Statement::execute(const QList<DatabaseValue>& arguments) {
    QList<QByteArray> converted; // destroyed after the bindings are cleared
    ResetOnExit resetOnExit(m_statement);
    bind(arguments, converted);
    while (step(arguments)) {
    }
}

void Statement::query(const QList<DatabaseValue>& arguments,
                      const std::function<void(const DatabaseRow&)>& onRow) {
    QList<QByteArray> converted; // destroyed after the bindings are cleared
    ResetOnExit resetOnExit(m_statement);
    bind(arguments, converted);
    const DatabaseRow row(m_statement);
    while (step(arguments))
        onRow(row);
}
