#include "HistoryStore.h"

#include "ProgramInfo/AppInfo.h"
#include "BlobStore.h"
#include "ClipboardItemPreviewRecord.h"
#include "ClipboardItemRecord.h"
#include "DatabaseDate.h"
#include "DatabaseManager.h"
#include "DatabaseRow.h"
#include "PrivateFolder.h"
#include "PruningCandidates.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <vector>

namespace {

QString newUuidText() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

std::shared_ptr<HistoryStore> HistoryStore::makeDefault() {
    const QString support = AppInfo::supportDirectory();
    PrivateFolder::create(support);
    auto databaseManager =
        std::make_unique<DatabaseManager>(support + QStringLiteral("/quillbank.sqlite"));
    auto blobStore = std::make_unique<BlobStore>(support + QStringLiteral("/blobs"));
    return std::make_shared<HistoryStore>(std::move(databaseManager), std::move(blobStore));
}

HistoryStore::HistoryStore(std::unique_ptr<DatabaseManager> databaseManager,
                           std::unique_ptr<BlobStore> blobStore)
    : m_db(std::move(databaseManager))
    , m_blobStore(std::move(blobStore)) {
    removeUnnamedBlobFiles();
}

void HistoryStore::removeUnnamedBlobFiles() {
    // An add cut short between its blob write and its commit (a crash, a kill) leaves a file that
    // no row names, holding copied content that nobody can see or delete. A younger file may
    // belong to an add still running in another process, which commits within moments.
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-60);
    QSet<QString> named;
    try {
        m_db->dbQueue().read([&](DatabaseConnection& connection) {
            connection.query(
                QStringLiteral("SELECT contentPath FROM clipboardItem "
                               "WHERE contentPath IS NOT NULL"),
                {}, [&](const DatabaseRow& row) { named.insert(row.text("contentPath")); });
        });
    } catch (const std::exception&) {
        return; // without every name, no file is known to be unnamed
    }
    m_blobStore->removeUnnamedFiles(named, cutoff);
}

HistoryStore::~HistoryStore() = default;

ClipboardItem HistoryStore::add(const NewClip& clip, const QDateTime& now) {
    // The blob file written for this add, if any. When the row statement or the commit fails, the
    // transaction rolls back and no row names the file: it goes too.
    std::optional<QString> written;
    try {
        return m_db->dbQueue().write([&](DatabaseConnection& connection) {
            std::optional<ClipboardItem> existing =
                ClipboardItemRecord::fetchByContentHash(connection, clip.contentHash);
            if (existing)
                return refresh(connection, *std::move(existing), clip, now, written);
            return insert(connection, clip, now, written);
        });
    } catch (...) {
        if (written)
            m_blobStore->remove(*written);
        throw;
    }
}

ClipboardItem HistoryStore::refresh(DatabaseConnection& connection, ClipboardItem entry,
                                    const NewClip& clip, const QDateTime& now,
                                    std::optional<QString>& written) {
    if (clip.blobData) {
        // A name that is not a plain file name counts as no file; a new one is written.
        const std::optional<QString> path = blobPath(entry);
        if (!path || !QFileInfo::exists(*path)) {
            written = m_blobStore->write(*clip.blobData);
            entry.contentPath = written;
            entry.sizeBytes = clip.blobData->size();
        }
    }
    entry.createdAt = now;
    ClipboardItemRecord::updateCopy(connection, entry, written.has_value());
    return entry;
}

ClipboardItem HistoryStore::insert(DatabaseConnection& connection, const NewClip& clip,
                                   const QDateTime& now, std::optional<QString>& written) {
    ClipboardItem entry;
    entry.sizeBytes = clip.textContent ? clip.textContent->toUtf8().size() : 0;
    if (clip.blobData) {
        written = m_blobStore->write(*clip.blobData);
        entry.contentPath = written;
        entry.sizeBytes = clip.blobData->size();
    }
    entry.id = newUuidText();
    entry.type = clip.type;
    entry.textContent = clip.textContent;
    entry.contentHash = clip.contentHash;
    entry.sourceApp = clip.sourceApp;
    entry.createdAt = now;
    ClipboardItemRecord::insert(connection, entry);
    return entry;
}

ClipboardItem HistoryStore::addAndEnforceLimit(const NewClip& clip, const QDateTime& now,
                                               qint64 limit) {
    ClipboardItem item = add(clip, now);
    try {
        enforceLimit(limit);
    } catch (...) {
    }
    return item;
}

void HistoryStore::enforceLimit(qint64 limit) {
    // A limit below zero keeps nothing, like zero.
    const qint64 keep = std::max<qint64>(limit, 0);
    const std::vector<QString> doomedFiles =
        m_db->dbQueue().write([&](DatabaseConnection& connection) {
            std::vector<QString> files;
            const qint64 count = ClipboardItemRecord::count(connection);
            if (keep >= count)
                return files;

            PruningCandidates candidates{size_t(count)};
            connection.query(
                QStringLiteral("SELECT id, contentPath, createdAt, lastUsedAt FROM clipboardItem"),
                {}, [&](const DatabaseRow& row) {
                    qint64 recency = row.dateMilliseconds("createdAt");
                    if (const std::optional<qint64> lastUsedAt =
                            row.optionalDateMilliseconds("lastUsedAt"))
                        recency = std::max(recency, *lastUsedAt);
                    candidates.add(row.utf8("id"), row.optionalUtf8("contentPath"), recency);
                });
            const size_t doomed = std::min(size_t(count - keep), candidates.size());
            candidates.moveOldestToFront(doomed);
            for (size_t i = 0; i < doomed; ++i) {
                if (std::optional<QString> path = candidates.path(i))
                    files.push_back(*std::move(path));
                connection.execute(QStringLiteral("DELETE FROM clipboardItem WHERE id = ?"),
                                   {candidates.id(i)});
            }
            return files;
        });
    // Only now that no row names them; a failure leaves the file behind and is not reported.
    for (const QString& file : doomedFiles)
        m_blobStore->remove(file);
}

QList<ClipboardItem> HistoryStore::recentItems(std::optional<qint64> limit) {
    return m_db->dbQueue().read([&](DatabaseConnection& connection) {
        return ClipboardItemRecord::fetchNewest(connection, limit);
    });
}

QList<ClipboardItemPreview> HistoryStore::recentPreviews(qint64 limit, qint64 completeTextBytes) {
    return m_db->dbQueue().read([&](DatabaseConnection& connection) {
        return ClipboardItemPreviewRecord::fetchNewest(connection, limit, completeTextBytes);
    });
}

std::optional<ClipboardItem> HistoryStore::item(const QString& id) {
    return m_db->dbQueue().read([&](DatabaseConnection& connection) {
        std::optional<ClipboardItem> found;
        connection.query(QStringLiteral("SELECT * FROM clipboardItem WHERE id = ?"), {id},
                         [&](const DatabaseRow& row) { found = ClipboardItemRecord::decode(row); });
        return found;
    });
}

bool HistoryStore::readText(const QString& id, qint64 chunkBytes,
                            const std::function<bool(QByteArrayView)>& onChunk) {
    return m_db->dbQueue().read([&](DatabaseConnection& connection) {
        return ClipboardItemPreviewRecord::readText(connection, id, chunkBytes, onChunk);
    });
}

void HistoryStore::markUsed(const QString& id, const QDateTime& now) {
    m_db->dbQueue().write([&](DatabaseConnection& connection) {
        connection.execute(QStringLiteral("UPDATE clipboardItem SET lastUsedAt = ? WHERE id = ?"),
                           {DatabaseDate::toText(now), id});
    });
}

std::optional<QString> HistoryStore::blobPath(const ClipboardItem& item) const {
    if (!item.contentPath)
        return std::nullopt;
    return m_blobStore->filePath(*item.contentPath);
}

std::optional<QUrl> HistoryStore::blobURL(const ClipboardItem& item) const {
    const std::optional<QString> path = blobPath(item);
    if (!path)
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

std::unique_ptr<QFile> HistoryStore::openBlob(const ClipboardItem& item) const {
    if (!item.contentPath)
        return nullptr;
    return m_blobStore->openForReading(*item.contentPath, item.sizeBytes);
}

std::optional<QByteArray> HistoryStore::blobData(const ClipboardItem& item) const {
    const std::unique_ptr<QFile> file = openBlob(item);
    if (!file)
        return std::nullopt;
    QByteArray bytes = file->read(item.sizeBytes);
    if (file->error() != QFileDevice::NoError || bytes.size() != item.sizeBytes)
        return std::nullopt;
    return bytes;
}
