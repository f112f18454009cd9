#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

struct sqlite3_stmt;
struct sqlite3_value;

// The current row of a running query, read by column name. Only valid inside the row callback
// of DatabaseConnection::query(). Reading a required value that is NULL, or a column the query
// does not have, throws RowDecodingError; values go through SQLite's own column conversions.
class DatabaseRow final {
public:
    explicit DatabaseRow(sqlite3_stmt* statement);

    bool isNull(const char* column) const;

    QString text(const char* column) const;
    std::optional<QString> optionalText(const char* column) const;
    qint64 int64(const char* column) const;
    std::optional<qint64> optionalInt64(const char* column) const;
    // A date column holds the date text, or seconds since 1970 as a number; see DatabaseDate.
    QDateTime date(const char* column) const;
    std::optional<QDateTime> optionalDate(const char* column) const;

    // Cheaper forms for reading many rows: the text's UTF-8 bytes, valid only until the row moves
    // on, and dates as milliseconds since 1970 UTC.
    QByteArrayView utf8(const char* column) const;
    std::optional<QByteArrayView> optionalUtf8(const char* column) const;
    qint64 dateMilliseconds(const char* column) const;
    std::optional<qint64> optionalDateMilliseconds(const char* column) const;

private:
    int index(const char* column) const;
    sqlite3_value* valueAt(int index) const;
    static QByteArrayView utf8Of(sqlite3_value* value);
    std::optional<qint64> millisecondsAt(int index, const char* column) const;

    sqlite3_stmt* m_statement;
    // Filled on first use, once the statement has produced its first row.
    mutable std::vector<QByteArray> m_names;
    mutable std::vector<std::pair<const char*, int>> m_resolved;
};
