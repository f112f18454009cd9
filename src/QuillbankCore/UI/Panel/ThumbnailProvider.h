#pragma once

#include "Storage/ClipboardItem.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class HistoryStore;

// Small pictures of image entries for the panel's rows. The blob is decoded on the shared thread
// pool, read through the store's checked opening (BlobImageReader: its own format only, never
// more than its pixels in memory), upright as its stored orientation says, at most `maxPixel`
// pixels on its longer side. Thumbnails are kept by entry id up to `cacheBytes` (the least
// recently used go first), and an entry whose blob could not be opened or decoded is remembered
// as such and not tried again. Both forget the entries that left the history (retainOnly()).
// Used on the main thread; the main thread never waits for a decode.
class ThumbnailProvider final : public QObject {
    Q_OBJECT

public:
    // A null QImage means "no thumbnail".
    using Completion = std::function<void(const QImage& thumbnail)>;

    // About two hundred thumbnails of 88 pixels, a thousand at the panel's 28.
    static constexpr qsizetype defaultCacheBytes = 6 * 1024 * 1024;

    ThumbnailProvider(std::shared_ptr<HistoryStore> store, int maxPixel,
                      qsizetype cacheBytes = defaultCacheBytes, QObject* parent = nullptr);
    ThumbnailProvider(std::shared_ptr<HistoryStore> store, int maxPixel, QObject* parent)
        : ThumbnailProvider(std::move(store), maxPixel, defaultCacheBytes, parent) {}
    ~ThumbnailProvider() override;

    // Gives the entry's thumbnail to `done` on the main thread. Entries that are not images,
    // images without a blob file, failures already known and thumbnails already made are answered
    // before this returns; otherwise the blob is decoded on the pool and `done` runs later,
    // unless `context` (a row, a view) has gone meanwhile. A success is cached and announced by
    // thumbnailReady() either way. Requests for an entry that is being decoded wait for that
    // decode.
    void thumbnail(const ClipboardItem& item, QObject* context, Completion done);
    void thumbnail(const ClipboardItem& item, Completion done) {
        thumbnail(item, this, std::move(done));
    }

    // The cached thumbnail of the entry `id`, without any file access.
    std::optional<QImage> cachedThumbnail(const QString& id) const;
    // Whether the entry `id` is remembered as one without a thumbnail.
    bool isKnownFailure(const QString& id) const { return m_failed.contains(id); }
    // Forgets every thumbnail and failure of an entry not in `ids`.
    void retainOnly(const QSet<QString>& ids);

    int maxPixel() const { return m_maxPixel; }
    // Makes later thumbnails fit `maxPixel`; the ones cached at another size are dropped.
    void setMaxPixel(int maxPixel);
    // Decodes running or waiting.
    int pendingDecodes() const { return int(m_decoding + m_waiting.size()); }

signals:
    // A new thumbnail was stored in the cache.
    void thumbnailReady(const QString& id, const QImage& thumbnail);

private:
    struct Lifeline;
    struct Waiter {
        QPointer<QObject> context;
        Completion done;
    };

    // A full-size picture is held in memory while it is scaled down: a few decodes at a time keep
    // the memory they need small, and leave the pool's other threads free.
    static constexpr int maxParallelDecodes = 2;

    void startDecodes();
    // `image` was decoded to fit `maxPixel`: cached only while that is still the size asked for.
    void finish(const QString& id, const QImage& image, int maxPixel);

    const std::shared_ptr<HistoryStore> m_store;
    QCache<QString, QImage> m_cache;
    QSet<QString> m_failed;
    int m_maxPixel;
    // Entries waiting for a decode slot, in order, and everyone waiting for each entry.
    QQueue<ClipboardItem> m_waiting;
    QHash<QString, QList<Waiter>> m_waiters;
    int m_decoding = 0;
    // Shared with the decodes in flight, which must not post to a provider that has gone.
    std::shared_ptr<Lifeline> m_lifeline;
};
