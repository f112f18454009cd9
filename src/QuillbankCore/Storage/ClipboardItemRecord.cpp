#include "ClipboardItemRecord.h"

#include "DatabaseConnection.h"
#include "DatabaseDate.h"
#include "DatabaseRow.h"
#include "RecordNotFoundError.h"
#include "RowDecodingError.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

struct Column {
    const char* name;
    const char* declaration; // declared type, then constraints in order
};

// The table's columns in field order: the order of the schema, of insert and of update.
constexpr std::array<Column, 9> columns = {{
    {"id", "TEXT PRIMARY KEY NOT NULL"},
    {"type", "TEXT NOT NULL"},
    {"textContent", "TEXT"},
    {"contentPath", "TEXT"},
    {"contentHash", "TEXT NOT NULL UNIQUE"},
    {"sourceApp", "TEXT"},
    {"createdAt", "DATETIME NOT NULL"},
    {"lastUsedAt", "DATETIME"},
    {"sizeBytes", "INTEGER NOT NULL"},
}};

QString quoted(const QString& identifier) {
    return u'"' + identifier + u'"';
}

QString quoted(const char* identifier) {
    return quoted(QString::fromLatin1(identifier));
}

QString joinedColumns(const QString& separator, QString (*format)(const Column&),
                      size_t first = 0) {
    QStringList parts;
    for (size_t i = first; i < columns.size(); ++i)
        parts.append(format(columns[i]));
    return parts.join(separator);
}

QString insertStatement() {
    const QString names =
        joinedColumns(QStringLiteral(", "), [](const Column& c) { return quoted(c.name); });
    const QString placeholders =
        joinedColumns(QStringLiteral(", "), [](const Column&) { return QStringLiteral("?"); });
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoted(ClipboardItemRecord::tableName), names, placeholders);
}

// Sets the named columns in the row that the id finds.
QString updateStatement(std::initializer_list<const char*> names) {
    QStringList assignments;
    for (const char* name : names)
        assignments.append(quoted(name) + QStringLiteral(" = ?"));
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
        .arg(quoted(ClipboardItemRecord::tableName), assignments.join(QStringLiteral(", ")),
             quoted(columns[0].name));
}

QString selectStatement(const QString& rest) {
    return QStringLiteral("SELECT * FROM %1 ").arg(quoted(ClipboardItemRecord::tableName)) + rest;
}

// The eight columns after id, in field order, with `text` as textContent.
QList<DatabaseValue> valuesAfterId(const ClipboardItem& item, DatabaseValue text) {
    return {ClipboardItemTypes::rawValue(item.type),
            std::move(text),
            databaseValue(item.contentPath),
            item.contentHash,
            databaseValue(item.sourceApp),
            DatabaseDate::toText(item.createdAt),
            item.lastUsedAt ? DatabaseValue(DatabaseDate::toText(*item.lastUsedAt))
                            : DatabaseValue(nullptr),
            item.sizeBytes};
}

} // namespace

const QString ClipboardItemRecord::tableName = QStringLiteral("clipboardItem");
const QString ClipboardItemRecord::createdAtIndexName =
    QStringLiteral("idx_clipboardItem_createdAt");

QString ClipboardItemRecord::createTableStatement() {
    const QString definitions = joinedColumns(QStringLiteral(", "), [](const Column& c) {
        return quoted(c.name) + u' ' + QString::fromLatin1(c.declaration);
    });
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(tableName), definitions);
}

QString ClipboardItemRecord::createIndexStatement() {
    return QStringLiteral("CREATE INDEX %1 ON %2(%3)")
        .arg(quoted(createdAtIndexName), quoted(tableName), quoted("createdAt"));
}

void ClipboardItemRecord::insert(DatabaseConnection& connection, const ClipboardItem& item,
                                 const std::optional<QByteArray>& utf8Text) {
    static const QString sql = insertStatement();
    connection.execute(sql, QList<DatabaseValue>{item.id} +
                                valuesAfterId(item, databaseValue(utf8Text)));
}

void ClipboardItemRecord::updateCopy(DatabaseConnection& connection, const ClipboardItem& item,
                                     bool withFile) {
    static const QString copyTime = updateStatement({"createdAt"});
    static const QString copyTimeAndFile =
        updateStatement({"contentPath", "createdAt", "sizeBytes"});
    if (withFile)
        connection.execute(copyTimeAndFile,
                           {databaseValue(item.contentPath), DatabaseDate::toText(item.createdAt),
                            item.sizeBytes, item.id});
    else
        connection.execute(copyTime, {DatabaseDate::toText(item.createdAt), item.id});
    if (connection.changes() == 0)
        throw RecordNotFoundError(tableName, item.id);
}

ClipboardItemType ClipboardItemRecord::decodeType(const DatabaseRow& row) {
    const QString type = row.text("type");
    const std::optional<ClipboardItemType> kind = ClipboardItemTypes::fromRawValue(type);
    if (!kind)
        throw RowDecodingError(QStringLiteral("type"), QStringLiteral("unknown kind ") + type);
    return *kind;
}

ClipboardItem ClipboardItemRecord::decode(const DatabaseRow& row) {
    ClipboardItem item;
    item.id = row.text("id");
    item.type = decodeType(row);
    item.textContent = row.optionalText("textContent");
    item.contentPath = row.optionalText("contentPath");
    item.contentHash = row.text("contentHash");
    item.sourceApp = row.optionalText("sourceApp");
    item.createdAt = row.date("createdAt");
    item.lastUsedAt = row.optionalDate("lastUsedAt");
    item.sizeBytes = row.int64("sizeBytes");
    return item;
}

std::optional<ClipboardItem>
ClipboardItemRecord::fetchByContentHashWithoutText(DatabaseConnection& connection,
                                                   const QString& contentHash) {
    static const QString sql = [] {
        const QString names = joinedColumns(QStringLiteral(", "), [](const Column& c) {
            const bool text = QByteArrayView(c.name) == "textContent";
            return text ? QStringLiteral("NULL AS ") + quoted(c.name) : quoted(c.name);
        });
        return QStringLiteral("SELECT %1 FROM %2 WHERE \"contentHash\" = ? LIMIT 1")
            .arg(names, quoted(tableName));
    }();
    std::optional<ClipboardItem> found;
    connection.query(sql, {contentHash}, [&](const DatabaseRow& row) { found = decode(row); });
    return found;
}

std::optional<QString> ClipboardItemRecord::fetchText(DatabaseConnection& connection,
                                                      const QString& id) {
    static const QString sql = QStringLiteral("SELECT \"textContent\" FROM %1 WHERE %2 = ?")
                                   .arg(quoted(tableName), quoted(columns[0].name));
    std::optional<QString> text;
    connection.query(sql, {id},
                     [&](const DatabaseRow& row) { text = row.optionalText("textContent"); });
    return text;
}

QList<ClipboardItem> ClipboardItemRecord::fetchNewest(DatabaseConnection& connection,
                                                      std::optional<qint64> limit) {
    static const QString all = selectStatement(QStringLiteral("ORDER BY \"createdAt\" DESC"));
    static const QString limited =
        selectStatement(QStringLiteral("ORDER BY \"createdAt\" DESC LIMIT ?"));
    QList<ClipboardItem> items;
    const auto onRow = [&](const DatabaseRow& row) { items.append(decode(row)); };
    if (limit) {
        // SQLite reads a negative limit as none; here it means no rows.
        const qint64 rows = std::max<qint64>(*limit, 0);
        items.reserve(qsizetype(std::min<qint64>(rows, 10000)));
        connection.query(limited, {rows}, onRow);
    } else {
        connection.query(all, {}, onRow);
    }
    return items;
}

qint64 ClipboardItemRecord::count(DatabaseConnection& connection) {
    static const QString sql =
        QStringLiteral("SELECT COUNT(*) AS count FROM %1").arg(quoted(tableName));
    qint64 rows = 0;
    connection.query(sql, {}, [&](const DatabaseRow& row) { rows = row.int64("count"); });
    return rows;
}
