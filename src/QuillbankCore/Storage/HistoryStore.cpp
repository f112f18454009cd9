#include "HistoryStore.h"

#include "BlobStore.h"
#include "ClipboardItemPreviewRecord.h"
#include "ClipboardItemRecord.h"
#include "DatabaseDate.h"
#include "DatabaseManager.h"
#include "DatabaseRow.h"
#include "HistoryTrim.h"
#include "PrivateFolder.h"
#include "ProgramInfo/AppInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QUuid>

#include <sqlite3.h>

#include <cstdio>

namespace {

QString newUuidText() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void warn(const QString& message) {
    std::fprintf(stderr, "quillbank: %s\n", qUtf8Printable(message));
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
    // An add cut short between its blob write and its commit (a crash, a kill), or a removal cut
    // short between its commit and the removal of its files, leaves files that no row names,
    // holding copied content that nobody can see or delete. Every add writes its file inside its
    // write transaction: while this one holds the write lock, no add of any process has a file
    // that its row will name later, so every unnamed file goes, however young.
    // The store opens on the GUI thread: a lock held by another program is not waited for, and
    // the files are left for the next start. Nothing else uses the connection yet.
    DatabaseQueue& queue = database()->dbQueue();
    queue.inDatabase([](DatabaseConnection& connection) { connection.setBusyTimeout(0); });
    const auto restoreTimeout = qScopeGuard([&] {
        queue.inDatabase([](DatabaseConnection& connection) {
            connection.setBusyTimeout(DatabaseManager::busyTimeoutMilliseconds);
        });
    });
    try {
        queue.write([&](DatabaseConnection& connection) {
            QSet<QString> named;
            connection.query(
                QStringLiteral("SELECT contentPath FROM clipboardItem "
                               "WHERE contentPath IS NOT NULL"),
                {}, [&](const DatabaseRow& row) { named.insert(row.text("contentPath")); });
            m_blobStore->removeUnnamedFiles(named);
        });
    } catch (const std::exception&) {
        // Without every name, no file is known to be unnamed.
    }
}

HistoryStore::~HistoryStore() = default;

std::shared_ptr<DatabaseManager> HistoryStore::database() const {
    std::lock_guard lock(m_dbMutex);
    return m_db;
}

std::shared_ptr<DatabaseManager> HistoryStore::databaseAtItsPath() {
    std::shared_ptr<DatabaseManager> current = database();
    if (current->isFileAtPathTheOpenOne())
        return current;
    std::lock_guard reopening(m_reopenMutex);
    current = database();
    if (current->isFileAtPathTheOpenOne())
        return current; // another thread has just reopened it
    const QString path = current->path();
    const bool existed = QFileInfo::exists(path);
    // Before anything opens the file now at the path, which would find this one's log by its name.
    current->retire();
    try {
        // The whole data folder may have gone with it.
        PrivateFolder::create(QFileInfo(path).absolutePath());
        PrivateFolder::create(m_blobStore->directory());
        auto reopened = std::make_shared<DatabaseManager>(path);
        {
            std::lock_guard lock(m_dbMutex);
            m_db = reopened;
        }
        m_reopenFailed = false;
        warn(existed ? QStringLiteral("the history database %1 was replaced while in use; the "
                                      "history goes on in the file now there")
                           .arg(path)
                     : QStringLiteral("the history database %1 was deleted while in use; a new, "
                                      "empty history was started there")
                           .arg(path));
        return reopened;
    } catch (const std::exception& error) {
        if (!m_reopenFailed)
            warn(QStringLiteral("the history database %1 was replaced while in use by a file "
                                "that cannot be opened as one (%2); it is left as it is, and "
                                "copies are not recorded until it is moved away")
                     .arg(path, QString::fromLocal8Bit(error.what())));
        m_reopenFailed = true;
        throw; // the retired connection serves nothing
    }
}

ClipboardItem HistoryStore::add(const NewClip& clip, const QDateTime& now) {
    // The blob file written for this add, if any. When the row statement or the commit fails, the
    // transaction rolls back and no row names the file: it goes too.
    std::optional<QString> written;
    try {
        return databaseAtItsPath()->dbQueue().write([&](DatabaseConnection& connection) {
            ClipboardItem item = addInTransaction(connection, clip, now, written);
            item.textContent = ClipboardItemRecord::fetchText(connection, item.id);
            return item;
        });
    } catch (...) {
        if (written)
            m_blobStore->remove(*written);
        throw;
    }
}

ClipboardItem HistoryStore::addInTransaction(DatabaseConnection& connection, const NewClip& clip,
                                             const QDateTime& now,
                                             std::optional<QString>& written) {
    std::optional<ClipboardItem> existing =
        ClipboardItemRecord::fetchByContentHashWithoutText(connection, clip.contentHash);
    if (existing)
        return refresh(connection, *std::move(existing), clip, now, written);
    return insert(connection, clip, now, written);
}

ClipboardItem HistoryStore::refresh(DatabaseConnection& connection, ClipboardItem entry,
                                    const NewClip& clip, const QDateTime& now,
                                    std::optional<QString>& written) {
    if (clip.blobData) {
        // The copy repairs an entry whose file is gone or damaged (another size, other bytes, a
        // link or a folder in its place): a new file is written under a new name. A name that is
        // not a plain file name counts as no file.
        if (!entry.contentPath || entry.sizeBytes != clip.blobData->size() ||
            !m_blobStore->holds(*entry.contentPath, *clip.blobData)) {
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
    entry.sizeBytes = clip.textContent ? clip.textContent->size() : 0;
    if (clip.blobData) {
        written = m_blobStore->write(*clip.blobData);
        entry.contentPath = written;
        entry.sizeBytes = clip.blobData->size();
    }
    entry.id = newUuidText();
    entry.type = clip.type;
    entry.contentHash = clip.contentHash;
    entry.sourceApp = clip.sourceApp;
    entry.createdAt = now;
    ClipboardItemRecord::insert(connection, entry, clip.textContent);
    return entry;
}

QString HistoryStore::addAndEnforceLimit(const NewClip& clip, const QDateTime& now, qint64 limit) {
    std::optional<QString> written;
    HistoryTrim::Removed trimmed;
    QString id;
    const std::shared_ptr<DatabaseManager> db = databaseAtItsPath();
    try {
        id = db->dbQueue().write([&](DatabaseConnection& connection) {
            ClipboardItem added = addInTransaction(connection, clip, now, written);
            // A trim that fails is undone alone; the copy is kept and the next capture trims.
            connection.execute(QStringLiteral("SAVEPOINT trim"));
            try {
                trimmed = HistoryTrim::removeBeyond(connection, limit);
                connection.execute(QStringLiteral("RELEASE trim"));
            } catch (...) {
                trimmed = {};
                if (connection.isInTransaction()) {
                    connection.execute(QStringLiteral("ROLLBACK TO trim"));
                    connection.execute(QStringLiteral("RELEASE trim"));
                }
            }
            return added.id;
        });
    } catch (...) {
        if (written)
            m_blobStore->remove(*written);
        throw;
    }
    afterRemoval(*db, trimmed);
    return id;
}

void HistoryStore::enforceLimit(qint64 limit) {
    const std::shared_ptr<DatabaseManager> db = databaseAtItsPath();
    afterRemoval(*db, db->dbQueue().write([&](DatabaseConnection& connection) {
        return HistoryTrim::removeBeyond(connection, limit);
    }));
}

void HistoryStore::afterRemoval(DatabaseManager& db, const HistoryTrim::Removed& rows) const {
    if (rows.rows > 0)
        db.clearLog();
    removeBlobFiles(rows.files);
}

void HistoryStore::removeBlobFiles(const std::vector<QString>& files) const {
    // Only now that no row names them; a failure leaves the file behind and is not reported.
    for (const QString& file : files)
        m_blobStore->remove(file);
}

bool HistoryStore::remove(const QString& id) {
    std::optional<QString> file;
    const std::shared_ptr<DatabaseManager> db = database();
    const bool removed = db->dbQueue().write([&](DatabaseConnection& connection) {
        bool found = false;
        connection.query(QStringLiteral("SELECT contentPath FROM clipboardItem WHERE id = ?"), {id},
                         [&](const DatabaseRow& row) {
                             found = true;
                             file = row.optionalText("contentPath");
                         });
        if (found)
            connection.execute(QStringLiteral("DELETE FROM clipboardItem WHERE id = ?"), {id});
        return found;
    });
    if (removed)
        db->clearLog();
    // Only now that no row names it: a rollback would leave a row without its file.
    if (file)
        m_blobStore->remove(*file);
    return removed;
}

qint64 HistoryStore::removeAll() {
    std::vector<QString> files;
    const std::shared_ptr<DatabaseManager> db = database();
    const qint64 removed = db->dbQueue().write([&](DatabaseConnection& connection) {
        connection.query(QStringLiteral("SELECT contentPath FROM clipboardItem "
                                        "WHERE contentPath IS NOT NULL"),
                         {}, [&](const DatabaseRow& row) { files.push_back(row.text("contentPath")); });
        const qint64 count = ClipboardItemRecord::count(connection);
        connection.execute(QStringLiteral("DELETE FROM clipboardItem"));
        return count;
    });
    if (removed > 0)
        db->clearLog();
    for (const QString& file : files)
        m_blobStore->remove(file);
    return removed;
}

qint64 HistoryStore::count() {
    return database()->dbQueue().read(
        [](DatabaseConnection& connection) { return ClipboardItemRecord::count(connection); });
}

QList<ClipboardItem> HistoryStore::recentItems(std::optional<qint64> limit) {
    return database()->dbQueue().read([&](DatabaseConnection& connection) {
        return ClipboardItemRecord::fetchNewest(connection, limit);
    });
}

QList<ClipboardItemPreview> HistoryStore::recentPreviews(qint64 limit, qint64 completeTextBytes) {
    return database()->dbQueue().read([&](DatabaseConnection& connection) {
        return ClipboardItemPreviewRecord::fetchNewest(connection, limit, completeTextBytes);
    });
}

bool HistoryStore::Version::matches(const Version& other) const {
    // The same manager, not only one at the same address: a weak pointer keeps its control block.
    const bool sameDatabase = !database.owner_before(other.database) &&
                              !other.database.owner_before(database) && !database.expired();
    return sameDatabase && changes >= 0 && changes == other.changes &&
           dataVersion == other.dataVersion;
}

std::optional<QList<ClipboardItemPreview>>
HistoryStore::recentPreviewsIfChanged(qint64 limit, qint64 completeTextBytes, Version& version) {
    const std::shared_ptr<DatabaseManager> db = database();
    return db->dbQueue().read(
        [&](DatabaseConnection& connection) -> std::optional<QList<ClipboardItemPreview>> {
            // The rows this connection changed, and whether another connection committed: read
            // in the transaction the entries are read in.
            Version now{db, sqlite3_total_changes64(connection.handle()), -1};
            connection.query(QStringLiteral("PRAGMA data_version"), {},
                             [&](const DatabaseRow& row) { now.dataVersion = row.int64("data_version"); });
            if (now.matches(version))
                return std::nullopt;
            QList<ClipboardItemPreview> previews =
                ClipboardItemPreviewRecord::fetchNewest(connection, limit, completeTextBytes);
            version = now;
            return previews;
        });
}

std::optional<ClipboardItem> HistoryStore::item(const QString& id) {
    return database()->dbQueue().read([&](DatabaseConnection& connection) {
        std::optional<ClipboardItem> found;
        connection.query(QStringLiteral("SELECT * FROM clipboardItem WHERE id = ?"), {id},
                         [&](const DatabaseRow& row) { found = ClipboardItemRecord::decode(row); });
        return found;
    });
}

bool HistoryStore::readText(const QString& id, qint64 chunkBytes,
                            const std::function<bool(QByteArrayView)>& onChunk) {
    return database()->dbQueue().read([&](DatabaseConnection& connection) {
        return ClipboardItemPreviewRecord::readText(connection, id, chunkBytes, onChunk);
    });
}

void HistoryStore::markUsed(const QString& id, const QDateTime& now) {
    database()->dbQueue().write([&](DatabaseConnection& connection) {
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
