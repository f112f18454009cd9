#pragma once

#include "ClipboardItem.h"
#include "ClipboardItemPreview.h"
#include "NewClip.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class BlobStore;
class QFile;
class DatabaseConnection;
class DatabaseManager;

// The clipboard history: entries in the database, their bytes in the blob folder. Safe to use from
// several threads: the database queue runs one operation at a time. Every throwing operation
// throws a std::exception: DatabaseError, RowDecodingError, RecordNotFoundError, FileError, or
// std::invalid_argument for a date that cannot be stored.
class HistoryStore final {
public:
    // Creates the support folder, opens or creates "quillbank.sqlite" in it, and creates "blobs".
    static std::shared_ptr<HistoryStore> makeDefault();

    // Removes the blob files that no entry names and that are more than a minute old.
    HistoryStore(std::unique_ptr<DatabaseManager> databaseManager,
                 std::unique_ptr<BlobStore> blobStore);
    ~HistoryStore();

    // Stores a new entry, or, when an entry has the clip's content hash, moves that entry to the
    // top (its createdAt becomes `now`) and gives it a blob file again when its file has gone.
    ClipboardItem add(const NewClip& clip, const QDateTime& now);

    // Keeps the `limit` entries most recently copied or used, deleting the others with their blob
    // files. The files go only after the deletion has been committed.
    void enforceLimit(qint64 limit);

    // What a capture does: add(), then enforceLimit(). The add throws as add() does; a failed
    // trim is left for the next capture.
    ClipboardItem addAndEnforceLimit(const NewClip& clip, const QDateTime& now, qint64 limit);

    // Newest createdAt first; at most `limit` entries when given.
    QList<ClipboardItem> recentItems(std::optional<qint64> limit = std::nullopt);

    // The history panel's reads. Newest createdAt first, at most `limit` entries, each text whole
    // up to `completeTextBytes` UTF-8 bytes and cut to a prefix beyond (ClipboardItemPreview).
    QList<ClipboardItemPreview> recentPreviews(qint64 limit, qint64 completeTextBytes);
    // The whole entry `id`, none when there is no such entry.
    std::optional<ClipboardItem> item(const QString& id);
    // Streams the entry's text in UTF-8 pieces of at most `chunkBytes` bytes while `onChunk`
    // returns true; false when there is no such entry or it has no text. The database is busy
    // while the pieces are handed over: `onChunk` must not use the store.
    bool readText(const QString& id, qint64 chunkBytes,
                  const std::function<bool(QByteArrayView chunk)>& onChunk);

    // Sets the entry's lastUsedAt; an unknown id changes nothing.
    void markUsed(const QString& id, const QDateTime& now);

    // The entry's blob file, whether or not it exists; none without a (valid) contentPath.
    std::optional<QUrl> blobURL(const ClipboardItem& item) const;
    // The entry's blob file opened for reading, or none without one or when what is at its name
    // is not the file the store wrote (a link, not a regular file, not the entry's size).
    std::unique_ptr<QFile> openBlob(const ClipboardItem& item) const;
    // The bytes of the entry's blob file, read through openBlob(); none when that gives none or
    // the read fails.
    std::optional<QByteArray> blobData(const ClipboardItem& item) const;

private:
    void removeUnnamedBlobFiles();
    std::optional<QString> blobPath(const ClipboardItem& item) const;
    // Both report a blob file they wrote in `written`.
    ClipboardItem refresh(DatabaseConnection& connection, ClipboardItem entry, const NewClip& clip,
                          const QDateTime& now, std::optional<QString>& written);
    ClipboardItem insert(DatabaseConnection& connection, const NewClip& clip, const QDateTime& now,
                         std::optional<QString>& written);

    std::unique_ptr<DatabaseManager> m_db;
    std::unique_ptr<BlobStore> m_blobStore;
};
