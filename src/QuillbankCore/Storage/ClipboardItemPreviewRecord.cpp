#include "ClipboardItemPreviewRecord.h"

#include "ClipboardItemRecord.h"
#include "DatabaseConnection.h"
#include "DatabaseError.h"
#include "DatabaseRow.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace {

// The columns stored after the text are read only for rows without one: for any other row,
// SQLite would walk the text's whole chain of overflow pages to reach them. typeof() reads the
// record header alone.
const QString newestStatement = QStringLiteral(
    "SELECT rowid AS rowId, \"id\", \"type\", \"createdAt\", "
    "typeof(\"textContent\") = 'null' AS textless, "
    "CASE WHEN typeof(\"textContent\") = 'null' THEN \"contentPath\" END AS contentPath, "
    "CASE WHEN typeof(\"textContent\") = 'null' THEN \"contentHash\" END AS contentHash, "
    "CASE WHEN typeof(\"textContent\") = 'null' THEN \"sourceApp\" END AS sourceApp, "
    "CASE WHEN typeof(\"textContent\") = 'null' THEN \"lastUsedAt\" END AS lastUsedAt, "
    "CASE WHEN typeof(\"textContent\") = 'null' THEN \"sizeBytes\" END AS sizeBytes "
    "FROM \"clipboardItem\" ORDER BY \"createdAt\" DESC LIMIT ?");
const QString rowStatement = QStringLiteral("SELECT * FROM \"clipboardItem\" WHERE rowid = ?");
const QString rowIdStatement = QStringLiteral("SELECT rowid AS rowId FROM \"clipboardItem\" "
                                              "WHERE \"id\" = ? AND \"textContent\" IS NOT NULL");

struct BlobCloser {
    void operator()(sqlite3_blob* blob) const { sqlite3_blob_close(blob); }
};
using Blob = std::unique_ptr<sqlite3_blob, BlobCloser>;

Blob openText(DatabaseConnection& connection, qint64 rowId) {
    sqlite3_blob* blob = nullptr;
    const int code = sqlite3_blob_open(connection.handle(), "main", "clipboardItem", "textContent",
                                       rowId, 0, &blob);
    Blob owned(blob);
    if (code != SQLITE_OK)
        throw DatabaseError(code, QString::fromUtf8(sqlite3_errmsg(connection.handle())));
    return owned;
}

QByteArray readBytes(DatabaseConnection& connection, sqlite3_blob* blob, qint64 offset,
                     qint64 count) {
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    const int code = sqlite3_blob_read(blob, bytes.data(), int(count), int(offset));
    if (code != SQLITE_OK)
        throw DatabaseError(code, QString::fromUtf8(sqlite3_errmsg(connection.handle())));
    return bytes;
}

// Drops a character cut at the end: the continuation bytes at the tail and the lead byte that
// begins them, when they do not make the whole character.
QByteArray cutToCharacter(QByteArray bytes) {
    qsizetype end = bytes.size();
    qsizetype start = end;
    while (start > 0 && start > end - 4 && (uchar(bytes.at(start - 1)) & 0xC0) == 0x80)
        --start;
    if (start > 0) {
        const uchar lead = uchar(bytes.at(start - 1));
        const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (lead >= 0xC0 && end - (start - 1) < length)
            end = start - 1;
    }
    bytes.truncate(end);
    return bytes;
}

struct ListedRow {
    qint64 rowId;
    ClipboardItem item;
    bool textless;
};

} // namespace

QList<ClipboardItemPreview> ClipboardItemPreviewRecord::fetchNewest(DatabaseConnection& connection,
                                                                    qint64 limit,
                                                                    qint64 completeTextBytes) {
    QList<ListedRow> rows;
    connection.query(newestStatement, {std::max<qint64>(limit, 0)}, [&](const DatabaseRow& row) {
        ListedRow listed{row.int64("rowId"), {}, row.int64("textless") != 0};
        ClipboardItem& item = listed.item;
        item.id = row.text("id");
        item.type = ClipboardItemRecord::decodeType(row);
        item.createdAt = row.date("createdAt");
        if (listed.textless) {
            item.contentPath = row.optionalText("contentPath");
            item.contentHash = row.text("contentHash");
            item.sourceApp = row.optionalText("sourceApp");
            item.lastUsedAt = row.optionalDate("lastUsedAt");
            item.sizeBytes = row.int64("sizeBytes");
        }
        rows.append(std::move(listed));
    });

    QList<ClipboardItemPreview> previews;
    previews.reserve(rows.size());
    for (ListedRow& row : rows) {
        ClipboardItemPreview preview;
        if (row.textless) {
            preview.item = std::move(row.item);
            previews.append(std::move(preview));
            continue;
        }
        qint64 textBytes = 0;
        {
            const Blob blob = openText(connection, row.rowId);
            textBytes = sqlite3_blob_bytes(blob.get());
            if (textBytes > completeTextBytes) {
                preview.item = std::move(row.item);
                preview.isComplete = false;
                preview.textPrefix = QString::fromUtf8(cutToCharacter(
                    readBytes(connection, blob.get(), 0, std::max<qint64>(completeTextBytes, 0))));
            }
        }
        if (preview.isComplete) {
            connection.query(rowStatement, {row.rowId}, [&](const DatabaseRow& found) {
                preview.item = ClipboardItemRecord::decode(found);
            });
        }
        preview.textBytes = textBytes;
        previews.append(std::move(preview));
    }
    return previews;
}

bool ClipboardItemPreviewRecord::readText(DatabaseConnection& connection, const QString& id,
                                          qint64 chunkBytes,
                                          const std::function<bool(QByteArrayView)>& onChunk) {
    std::optional<qint64> rowId;
    connection.query(rowIdStatement, {id},
                     [&](const DatabaseRow& row) { rowId = row.int64("rowId"); });
    if (!rowId)
        return false;
    const Blob blob = openText(connection, *rowId);
    const qint64 size = sqlite3_blob_bytes(blob.get());
    const qint64 step = std::max<qint64>(chunkBytes, 1);
    for (qint64 offset = 0; offset < size; offset += step) {
        const QByteArray chunk =
            readBytes(connection, blob.get(), offset, std::min(step, size - offset));
        if (!onChunk(chunk))
            break;
    }
    // A long text fills SQLite's page cache with pages nobody reads again soon; the memory goes
    // back rather than stay with the connection.
    if (size > step)
        sqlite3_db_release_memory(connection.handle());
    return true;
}
