#pragma once

#include "ClipboardItemPreview.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

class DatabaseConnection;

// The reads of the history panel: the newest entries without the bulk of their long texts, and a
// long text read piece by piece. Both reach the text through SQLite's incremental blob reads, so
// a text of any length costs only the bytes read from it.
class ClipboardItemPreviewRecord final {
public:
    ClipboardItemPreviewRecord() = delete;

    // Newest createdAt first, at most `limit` rows. A text of at most `completeTextBytes` UTF-8
    // bytes comes whole; a longer one as its first `completeTextBytes` bytes (cut back to a
    // character boundary). One row that does not decode makes the whole fetch throw.
    static QList<ClipboardItemPreview> fetchNewest(DatabaseConnection& connection, qint64 limit,
                                                   qint64 completeTextBytes);

    // Hands the UTF-8 text of the entry `id` to `onChunk` in pieces of at most `chunkBytes` bytes
    // (a piece may end inside a character), until the text ends or `onChunk` returns false.
    // False when no entry has that id or it has no text.
    static bool readText(DatabaseConnection& connection, const QString& id, qint64 chunkBytes,
                         const std::function<bool(QByteArrayView chunk)>& onChunk);
};
