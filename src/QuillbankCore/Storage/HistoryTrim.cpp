#include "HistoryTrim.h"

#include "ClipboardItemRecord.h"
#include "DatabaseConnection.h"
#include "DatabaseRow.h"
#include "PruningCandidates.h"

#include <algorithm>

namespace {

// The later of the copy and the last use. For dates in the form the program writes, comparing
// the texts compares the instants, so the database can order rows by it through an index.
const QString recency =
    QStringLiteral("max(\"createdAt\", coalesce(\"lastUsedAt\", \"createdAt\"))");

// A date not in the written form (another text form, a number, a day that does not exist) orders
// differently as a value than as an instant. Rows holding one are few and come only from other
// programs; a partial index over them answers "are there any?" without a scan.
QString notInWrittenForm(const char* column) {
    return QStringLiteral("\"%1\" IS NOT strftime('%Y-%m-%d %H:%M:%f', julianday(\"%1\")) "
                          "OR substr(\"%1\", 1, 4) = '0000'")
        .arg(QString::fromLatin1(column));
}

const QString datesInAnotherForm =
    notInWrittenForm("createdAt") + QStringLiteral(" OR ") + notInWrittenForm("lastUsedAt");

const QString table = QStringLiteral("\"clipboardItem\"");

} // namespace

QStringList HistoryTrim::createIndexStatements() {
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS \"idx_clipboardItem_recency\" ON %1(%2)")
                .arg(table, recency),
            QStringLiteral("CREATE INDEX IF NOT EXISTS \"idx_clipboardItem_otherDateForms\" ON "
                           "%1(\"createdAt\") WHERE %2")
                .arg(table, datesInAnotherForm)};
}

HistoryTrim::Removed HistoryTrim::removeBeyond(DatabaseConnection& connection, qint64 limit) {
    const qint64 keep = std::max<qint64>(limit, 0);
    const qint64 count = ClipboardItemRecord::count(connection);
    if (keep >= count)
        return {};
    if (hasDatesInAnotherForm(connection))
        return removeOldestByReading(connection, count, count - keep);
    return removeOldestByIndex(connection, count - keep);
}

bool HistoryTrim::hasDatesInAnotherForm(DatabaseConnection& connection) {
    static const QString sql = QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE %2) AS found")
                                   .arg(table, datesInAnotherForm);
    bool found = false;
    connection.query(sql, {}, [&](const DatabaseRow& row) { found = row.int64("found") != 0; });
    return found;
}

HistoryTrim::Removed HistoryTrim::removeOldestByIndex(DatabaseConnection& connection, qint64 rows) {
    static const QString sql =
        QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT rowid FROM %1 ORDER BY %2, rowid "
                       "LIMIT ?) RETURNING \"contentPath\"")
            .arg(table, recency);
    Removed removed;
    connection.query(sql, {rows}, [&](const DatabaseRow& row) {
        ++removed.rows;
        if (std::optional<QString> path = row.optionalText("contentPath"))
            removed.files.push_back(*std::move(path));
    });
    return removed;
}

// Orders by the instants the dates stand for, read one row at a time, as a history holding dates
// in other forms always was; a date that cannot be read stops the trim.
HistoryTrim::Removed HistoryTrim::removeOldestByReading(DatabaseConnection& connection,
                                                        qint64 count, qint64 rows) {
    static const QString select = QStringLiteral(
        "SELECT id, contentPath, createdAt, lastUsedAt FROM clipboardItem ORDER BY rowid");
    PruningCandidates candidates{size_t(count)};
    connection.query(select, {}, [&](const DatabaseRow& row) {
        qint64 rowRecency = row.dateMilliseconds("createdAt");
        if (const std::optional<qint64> lastUsedAt = row.optionalDateMilliseconds("lastUsedAt"))
            rowRecency = std::max(rowRecency, *lastUsedAt);
        candidates.add(row.utf8("id"), row.optionalUtf8("contentPath"), rowRecency);
    });
    const size_t doomed = std::min(size_t(rows), candidates.size());
    candidates.moveOldestToFront(doomed);
    Removed removed;
    for (size_t i = 0; i < doomed; ++i) {
        if (std::optional<QString> path = candidates.path(i))
            removed.files.push_back(*std::move(path));
        connection.execute(QStringLiteral("DELETE FROM clipboardItem WHERE id = ?"),
                           {candidates.id(i)});
        ++removed.rows;
    }
    return removed;
}
