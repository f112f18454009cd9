#pragma once

#include "Storage/ClipboardItem.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class HistoryStore;

// Small pictures of image entries for the panel's rows. The blob file is decoded on the shared
// thread pool at reduced size, upright as its stored orientation says, at most `maxPixel` pixels
// on its longer side. Every thumbnail made is kept by entry id for the rest of the run; failures
// are not kept, so the next request tries again. Used on the main thread; the main thread never
// waits for a decode.
class ThumbnailProvider final : public QObject {
    Q_OBJECT

public:
    // A null QImage means "no thumbnail".
    using Completion = std::function<void(const QImage& thumbnail)>;

    ThumbnailProvider(std::shared_ptr<HistoryStore> store, int maxPixel, QObject* parent = nullptr);
    ~ThumbnailProvider() override;

    // Gives the entry's thumbnail to `done` on the main thread. Entries that are not images,
    // images without a blob file, and thumbnails already made are answered before this returns;
    // otherwise the file is decoded on the pool and `done` runs later, unless `context` (a row,
    // a view) has gone meanwhile. A success is cached and announced by thumbnailReady() either
    // way. Overlapping requests for one entry each decode and each get their own answer.
    void thumbnail(const ClipboardItem& item, QObject* context, Completion done);
    void thumbnail(const ClipboardItem& item, Completion done) {
        thumbnail(item, this, std::move(done));
    }

    // The cached thumbnail of the entry `id`, without any file access.
    std::optional<QImage> cachedThumbnail(const QString& id) const;

    int maxPixel() const { return m_maxPixel; }

    // Decodes the first image of the file at `path`, orientation applied, scaled to fit
    // `maxPixel` on its longer side (smaller images are not enlarged). A null image when the
    // file is missing, unreadable or not an image. Touches no shared state; any thread.
    static QImage make(const QString& path, int maxPixel);

signals:
    // A new thumbnail was stored in the cache.
    void thumbnailReady(const QString& id, const QImage& thumbnail);

private:
    struct Lifeline;
    struct Request {
        QString id;
        QString path;
        QPointer<QObject> context;
        Completion done;
    };

    // A full-size picture is held in memory while it is scaled down: a few decodes at a time keep
    // the memory they need small, and leave the pool's other threads free.
    static constexpr int maxParallelDecodes = 2;

    void startDecodes();
    void finish(const QString& id, const QImage& image);

    const std::shared_ptr<HistoryStore> m_store;
    QHash<QString, QImage> m_cache;
    const int m_maxPixel;
    QQueue<Request> m_waiting;
    int m_decoding = 0;
    // Shared with the decodes in flight, which must not post to a provider that has gone.
    std::shared_ptr<Lifeline> m_lifeline;
};
