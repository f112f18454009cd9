#include "ThumbnailProvider.h"

#include "BlobImageReader.h"
#include "Storage/HistoryStore.h"

#include <QFile>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

// Lets a decode on the pool post its result only while the provider still exists: the provider
// clears `provider` under the mutex when it goes, and a decode posts while holding it.
struct ThumbnailProvider::Lifeline {
    QMutex mutex;
    ThumbnailProvider* provider = nullptr;
};

ThumbnailProvider::ThumbnailProvider(std::shared_ptr<HistoryStore> store, int maxPixel,
                                     qsizetype cacheBytes, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_cache(qMax<qsizetype>(cacheBytes / 1024, 1))
    , m_maxPixel(maxPixel)
    , m_lifeline(std::make_shared<Lifeline>()) {
    m_lifeline->provider = this;
}

ThumbnailProvider::~ThumbnailProvider() {
    QMutexLocker locker(&m_lifeline->mutex);
    m_lifeline->provider = nullptr;
}

void ThumbnailProvider::thumbnail(const ClipboardItem& item, QObject* context, Completion done) {
    if (item.type != ClipboardItemType::image || !m_store || !item.contentPath ||
        m_failed.contains(item.id)) {
        done(QImage());
        return;
    }
    if (const QImage* cached = m_cache.object(item.id)) {
        done(*cached);
        return;
    }
    auto waiters = m_waiters.find(item.id);
    const bool decoding = waiters != m_waiters.end();
    if (!decoding)
        waiters = m_waiters.insert(item.id, {});
    waiters->append(Waiter{context, std::move(done)});
    if (!decoding) {
        m_waiting.enqueue(item);
        startDecodes();
    }
}

void ThumbnailProvider::startDecodes() {
    while (m_decoding < maxParallelDecodes && !m_waiting.isEmpty()) {
        ++m_decoding;
        QThreadPool::globalInstance()->start([lifeline = m_lifeline, store = m_store,
                                              maxPixel = m_maxPixel,
                                              item = m_waiting.dequeue()] {
            // The store's opening refuses links, FIFOs and files of the wrong size without
            // blocking, so a damaged entry gives its slot back at once.
            QImage image;
            if (const std::unique_ptr<QFile> file = store->openBlob(item))
                image = BlobImageReader::thumbnail(*file, maxPixel);
            QMutexLocker locker(&lifeline->mutex);
            ThumbnailProvider* provider = lifeline->provider;
            if (!provider)
                return;
            QMetaObject::invokeMethod(
                provider,
                [provider, image, id = item.id, maxPixel] {
                    --provider->m_decoding;
                    provider->finish(id, image, maxPixel);
                    provider->startDecodes();
                },
                Qt::QueuedConnection);
        });
    }
}

void ThumbnailProvider::finish(const QString& id, const QImage& image, int maxPixel) {
    if (image.isNull()) {
        m_failed.insert(id);
    } else if (maxPixel == m_maxPixel) {
        m_cache.insert(id, new QImage(image), qMax<qsizetype>(image.sizeInBytes() / 1024, 1));
        emit thumbnailReady(id, image);
    }
    for (const Waiter& waiter : m_waiters.take(id)) {
        if (waiter.context)
            waiter.done(image);
    }
}

void ThumbnailProvider::setMaxPixel(int maxPixel) {
    if (maxPixel == m_maxPixel)
        return;
    m_maxPixel = maxPixel;
    m_cache.clear();
}

std::optional<QImage> ThumbnailProvider::cachedThumbnail(const QString& id) const {
    if (const QImage* cached = m_cache.object(id))
        return *cached;
    return std::nullopt;
}

void ThumbnailProvider::retainOnly(const QSet<QString>& ids) {
    for (const QString& id : m_cache.keys()) {
        if (!ids.contains(id))
            m_cache.remove(id);
    }
    for (auto failed = m_failed.begin(); failed != m_failed.end();) {
        if (ids.contains(*failed))
            ++failed;
        else
            failed = m_failed.erase(failed);
    }
}
