#include "DatabaseRow.h"

#include "DatabaseDate.h"
#include "RowDecodingError.h"

#include <sqlite3.h>

namespace {

// The value of a column that must not be NULL.
template <class T> T required(std::optional<T> value, const char* column) {
    if (!value)
        throw RowDecodingError(QString::fromUtf8(column), QStringLiteral("unexpected NULL"));
    return *std::move(value);
}

} // namespace

DatabaseRow::DatabaseRow(sqlite3_stmt* statement)
    : m_statement(statement) {}

int DatabaseRow::index(const char* column) const {
    // Callers pass the same literal for every row: a pointer match skips the name comparison.
    for (const auto& [name, i] : m_resolved) {
        if (name == column)
            return i;
    }
    if (m_names.empty()) {
        const int count = sqlite3_column_count(m_statement);
        m_names.reserve(count);
        for (int i = 0; i < count; ++i)
            m_names.emplace_back(sqlite3_column_name(m_statement, i));
    }
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == column) {
            m_resolved.emplace_back(column, int(i));
            return int(i);
        }
    }
    throw RowDecodingError(QString::fromUtf8(column), QStringLiteral("no such column"));
}

sqlite3_value* DatabaseRow::valueAt(int i) const {
    // The connection runs without SQLite's mutex, so a column's value may be read directly
    // through the sqlite3_value interface: one call into SQLite per column instead of one per
    // property read, which the trim feels at ten thousand rows.
    return sqlite3_column_value(m_statement, i);
}

bool DatabaseRow::isNull(const char* column) const {
    return sqlite3_value_type(valueAt(index(column))) == SQLITE_NULL;
}

QByteArrayView DatabaseRow::utf8Of(sqlite3_value* value) {
    // Texts may hold NUL characters (file lists), so the length is taken from SQLite.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QByteArrayView(bytes, sqlite3_value_bytes(value));
}

std::optional<QByteArrayView> DatabaseRow::optionalUtf8(const char* column) const {
    sqlite3_value* value = valueAt(index(column));
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return std::nullopt;
    return utf8Of(value);
}

QByteArrayView DatabaseRow::utf8(const char* column) const {
    return required(optionalUtf8(column), column);
}

QString DatabaseRow::text(const char* column) const {
    return required(optionalText(column), column);
}

std::optional<QString> DatabaseRow::optionalText(const char* column) const {
    const std::optional<QByteArrayView> utf8 = optionalUtf8(column);
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(*utf8);
}

qint64 DatabaseRow::int64(const char* column) const {
    return required(optionalInt64(column), column);
}

std::optional<qint64> DatabaseRow::optionalInt64(const char* column) const {
    sqlite3_value* value = valueAt(index(column));
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_value_int64(value);
}

std::optional<qint64> DatabaseRow::millisecondsAt(int i, const char* column) const {
    sqlite3_value* value = valueAt(i);
    std::optional<qint64> milliseconds;
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        milliseconds = DatabaseDate::millisecondsFromSeconds(qint64(sqlite3_value_int64(value)));
        break;
    case SQLITE_FLOAT:
        milliseconds = DatabaseDate::millisecondsFromSeconds(sqlite3_value_double(value));
        break;
    case SQLITE_TEXT:
        milliseconds = DatabaseDate::millisecondsFromText(utf8Of(value));
        break;
    default:
        // The program never stores a date as a BLOB.
        break;
    }
    if (!milliseconds)
        throw RowDecodingError(QString::fromUtf8(column), QStringLiteral("not a date"));
    return milliseconds;
}

qint64 DatabaseRow::dateMilliseconds(const char* column) const {
    return required(optionalDateMilliseconds(column), column);
}

std::optional<qint64> DatabaseRow::optionalDateMilliseconds(const char* column) const {
    return millisecondsAt(index(column), column);
}

QDateTime DatabaseRow::date(const char* column) const {
    return QDateTime::fromMSecsSinceEpoch(dateMilliseconds(column), Qt::UTC);
}

std::optional<QDateTime> DatabaseRow::optionalDate(const char* column) const {
    const std::optional<qint64> value = optionalDateMilliseconds(column);
    if (!value)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*value, Qt::UTC);
}
