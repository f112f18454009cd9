#include "ThumbnailProvider.h"

#include "Storage/HistoryStore.h"

#include <QImageReader>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <QUrl>

// Lets a decode on the pool post its result only while the provider still exists: the provider
// clears `provider` under the mutex when it goes, and a decode posts while holding it.
struct ThumbnailProvider::Lifeline {
    QMutex mutex;
    ThumbnailProvider* provider = nullptr;
};

ThumbnailProvider::ThumbnailProvider(std::shared_ptr<HistoryStore> store, int maxPixel,
                                     QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_maxPixel(maxPixel)
    , m_lifeline(std::make_shared<Lifeline>()) {
    m_lifeline->provider = this;
}

ThumbnailProvider::~ThumbnailProvider() {
    QMutexLocker locker(&m_lifeline->mutex);
    m_lifeline->provider = nullptr;
}

void ThumbnailProvider::thumbnail(const ClipboardItem& item, QObject* context, Completion done) {
    if (item.type != ClipboardItemType::image) {
        done(QImage());
        return;
    }
    if (const auto cached = m_cache.constFind(item.id); cached != m_cache.cend()) {
        done(*cached);
        return;
    }
    const std::optional<QUrl> url = m_store ? m_store->blobURL(item) : std::nullopt;
    if (!url) {
        done(QImage());
        return;
    }

    m_waiting.enqueue(Request{item.id, url->toLocalFile(), context, std::move(done)});
    startDecodes();
}

void ThumbnailProvider::startDecodes() {
    while (m_decoding < maxParallelDecodes && !m_waiting.isEmpty()) {
        ++m_decoding;
        QThreadPool::globalInstance()->start([lifeline = m_lifeline, maxPixel = m_maxPixel,
                                              request = m_waiting.dequeue()]() mutable {
            const QImage image = make(request.path, maxPixel);
            QMutexLocker locker(&lifeline->mutex);
            ThumbnailProvider* provider = lifeline->provider;
            if (!provider)
                return;
            QMetaObject::invokeMethod(
                provider,
                [provider, image, request = std::move(request)] {
                    --provider->m_decoding;
                    provider->finish(request.id, image);
                    if (request.context)
                        request.done(image);
                    provider->startDecodes();
                },
                Qt::QueuedConnection);
        });
    }
}

void ThumbnailProvider::finish(const QString& id, const QImage& image) {
    if (image.isNull())
        return;
    // A later decode of the same entry replaces an earlier one.
    m_cache.insert(id, image);
    emit thumbnailReady(id, image);
}

std::optional<QImage> ThumbnailProvider::cachedThumbnail(const QString& id) const {
    if (const auto cached = m_cache.constFind(id); cached != m_cache.cend())
        return *cached;
    return std::nullopt;
}

namespace {

// `size` shrunk to fit `maxPixel` on its longer side, the shorter side rounded to the nearest
// pixel; sizes that already fit are kept.
QSize fitted(QSize size, int maxPixel) {
    const int longer = qMax(size.width(), size.height());
    if (maxPixel <= 0 || longer <= maxPixel)
        return size;
    const auto shrink = [&](int side) {
        return qMax(1, int(qRound64(double(side) * maxPixel / longer)));
    };
    return QSize(shrink(size.width()), shrink(size.height()));
}

} // namespace

QImage ThumbnailProvider::make(const QString& path, int maxPixel) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The scaled size applies before the orientation is, so fit the stored size: its longer side
    // is the longer side of the upright picture as well.
    const QSize stored = reader.size();
    if (stored.isValid() && fitted(stored, maxPixel) != stored)
        reader.setScaledSize(fitted(stored, maxPixel));
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // A format that does not tell its size up front is scaled once it is decoded.
    if (const QSize size = fitted(image.size(), maxPixel); size != image.size())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
