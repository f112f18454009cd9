#pragma once

#include "ClipboardItem.h"
#include "ClipboardItemPreview.h"
#include "HistoryTrim.h"
#include "NewClip.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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

    // Removes the blob files that no entry names.
    HistoryStore(std::unique_ptr<DatabaseManager> databaseManager,
                 std::unique_ptr<BlobStore> blobStore);
    ~HistoryStore();

    // Stores a new entry, or, when an entry has the clip's content hash, moves that entry to the
    // top (its createdAt becomes `now`) and gives it a blob file again when its file has gone.
    ClipboardItem add(const NewClip& clip, const QDateTime& now);

    // Keeps the `limit` entries most recently copied or used, deleting the others with their blob
    // files. The files go only after the deletion has been committed. Its cost grows with the
    // rows it removes, not with the history's size.
    void enforceLimit(qint64 limit);

    // What a capture does: add(), then enforceLimit(), committed together, so that nobody reads
    // the history beyond its limit. The add throws as add() does; a failed trim is left for the
    // next capture and the add is kept. Gives the entry's id: unlike add(), it never reads the
    // entry's text back, which may be hundreds of megabytes.
    QString addAndEnforceLimit(const NewClip& clip, const QDateTime& now, qint64 limit);

    // Deletes the entry, then its blob file once the deletion is committed. False when no entry
    // has that id.
    bool remove(const QString& id);
    // Deletes every entry, then the blob files they named; returns how many entries went.
    qint64 removeAll();
    qint64 count();

    // Newest createdAt first; at most `limit` entries when given.
    QList<ClipboardItem> recentItems(std::optional<qint64> limit = std::nullopt);

    // What the history was at a read. It stays the same until an entry is added, moved, used or
    // removed, by this program or another, or the database is opened anew; a default one matches
    // none.
    struct Version {
        std::weak_ptr<DatabaseManager> database;
        qint64 changes = -1;
        qint64 dataVersion = -1;
        bool matches(const Version& other) const;
    };

    // The history panel's reads. Newest createdAt first, at most `limit` entries, each text whole
    // up to `completeTextBytes` UTF-8 bytes and cut to a prefix beyond (ClipboardItemPreview).
    QList<ClipboardItemPreview> recentPreviews(qint64 limit, qint64 completeTextBytes);
    // The same, unless the history is still as it was at `version`: none then, at the cost of two
    // small queries. `version` becomes the history's version at this read.
    std::optional<QList<ClipboardItemPreview>>
    recentPreviewsIfChanged(qint64 limit, qint64 completeTextBytes, Version& version);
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
    std::shared_ptr<DatabaseManager> database() const;
    // The database as add and trim use it: when the file at its path is no longer the one open
    // (deleted, or replaced by another), the history is opened there again, or created anew with
    // its folders, and one line on stderr says so. Should that fail (a file that is not a history),
    // the file is left alone and the opening's error is thrown; the next call tries again.
    std::shared_ptr<DatabaseManager> databaseAtItsPath();
    void removeUnnamedBlobFiles();
    // The entry as stored, without its text.
    ClipboardItem addInTransaction(DatabaseConnection& connection, const NewClip& clip,
                                   const QDateTime& now, std::optional<QString>& written);
    void removeBlobFiles(const std::vector<QString>& files) const;
    // Once the removal of `rows` has committed: its pages leave the log, its files go.
    void afterRemoval(DatabaseManager& db, const HistoryTrim::Removed& rows) const;
    std::optional<QString> blobPath(const ClipboardItem& item) const;
    // Both report a blob file they wrote in `written`.
    ClipboardItem refresh(DatabaseConnection& connection, ClipboardItem entry, const NewClip& clip,
                          const QDateTime& now, std::optional<QString>& written);
    ClipboardItem insert(DatabaseConnection& connection, const NewClip& clip, const QDateTime& now,
                         std::optional<QString>& written);

    mutable std::mutex m_dbMutex; // guards m_db, not the database
    std::shared_ptr<DatabaseManager> m_db;
    std::mutex m_reopenMutex;
    bool m_reopenFailed = false; // its line is printed once, until a reopening succeeds
    std::unique_ptr<BlobStore> m_blobStore;
};
