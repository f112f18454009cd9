#pragma once

#include "ClipboardItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class DatabaseConnection;
class DatabaseRow;

// How a ClipboardItem lives in the table "clipboardItem": the schema, and the row form written by
// insert and update and read back by the fetches. Every value is bound, never spliced into SQL.
class ClipboardItemRecord final {
public:
    ClipboardItemRecord() = delete;

    static const QString tableName;
    static const QString createdAtIndexName;

    static QString createTableStatement();
    static QString createIndexStatement();

    // Writes all nine columns, textContent from `utf8Text` (the item's own is not read): a copied
    // text goes in as the UTF-8 bytes it came in, never converted. A second row with the same id
    // or content hash fails the statement.
    static void insert(DatabaseConnection& connection, const ClipboardItem& item,
                       const std::optional<QByteArray>& utf8Text);
    // Writes the item's createdAt, and its contentPath and sizeBytes when `withFile`, into the row
    // with the item's id; throws RecordNotFoundError when there is none. The other columns keep
    // their stored form: a value that reads leniently (a date in another text form, a number
    // where a text belongs) is not rewritten, and one that cannot be written back as read (a date
    // beyond year 9999 in UTC) does not fail a re-copy.
    static void updateCopy(DatabaseConnection& connection, const ClipboardItem& item,
                           bool withFile);

    // Throws RowDecodingError when the row does not make an entry.
    static ClipboardItem decode(const DatabaseRow& row);
    // The row's "type" column; throws RowDecodingError when it names no kind. For the queries
    // that read only some of the columns.
    static ClipboardItemType decodeType(const DatabaseRow& row);

    // The entry with that hash without its text (textContent none), which may be hundreds of
    // megabytes and which a new copy of the same content does not need.
    static std::optional<ClipboardItem>
    fetchByContentHashWithoutText(DatabaseConnection& connection, const QString& contentHash);
    // The text of the entry `id`; none when it has none or there is no such entry.
    static std::optional<QString> fetchText(DatabaseConnection& connection, const QString& id);
    // Newest createdAt first, at most `limit` rows when given. One row that does not decode makes
    // the whole fetch throw.
    static QList<ClipboardItem> fetchNewest(DatabaseConnection& connection,
                                            std::optional<qint64> limit);
    static qint64 count(DatabaseConnection& connection);
};
