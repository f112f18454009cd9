#include "PanelHistoryReader.h"

#include "BlobImageReader.h"
#include "SearchFolding.h"
#include "StreamingTextSearch.h"
#include "Storage/HistoryStore.h"
#include "TextCounts.h"

#include <QFile>
#include <QMetaObject>
#include <QSet>

#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

// What is worked out once per entry; an entry's text never changes.
struct Details {
    QByteArray foldedText;
    qint64 lines = 0;
    qint64 files = 0;
    bool countsKnown = false;
    QSize pixelSize;
    bool sizeKnown = false;
};

} // namespace

struct PanelHistoryReader::Shared {
    std::shared_ptr<HistoryStore> store;
    std::atomic<quint64> readGeneration{0};
    std::atomic<quint64> searchGeneration{0};
    std::atomic<int> searchesWaiting{0};

    // The answer of the latest read, handed over once.
    std::mutex mutex;
    std::condition_variable answered;
    quint64 answerGeneration = 0;
    bool answerReady = false;
    bool answerTaken = false;
    std::optional<QList<PanelEntry>> answer;

    // Used by the worker alone: the pool runs one job at a time.
    // The entries of the last read and the history's version then: a history that has not
    // changed since is not read again.
    QList<ClipboardItemPreview> previews;
    qint64 previewsLimit = -1;
    HistoryStore::Version version;
    QHash<QString, Details> details;
    // The list the last read handed over, while neither the history nor any entry's details
    // have changed since: the panel asks again on every showing, mostly of the same history.
    std::optional<QList<PanelEntry>> built;
    // The image entries of the last read, whose files give their sizes.
    QHash<QString, ClipboardItem> images;
};

namespace {

Details detailsOf(const ClipboardItemPreview& preview) {
    Details details;
    const ClipboardItem& item = preview.item;
    if (preview.isComplete && item.textContent) {
        const QByteArray utf8 = item.textContent->toUtf8();
        details.foldedText = SearchFolding::foldUtf8(utf8);
        const TextCounts counts = TextCounts::of(utf8);
        details.lines = counts.lines();
        details.files = counts.nonEmptyPieces();
        details.countsKnown = true;
    } else if (!preview.isComplete) {
        details.foldedText = SearchFolding::foldToUtf8(preview.textPrefix);
    } else {
        details.countsKnown = true;
    }
    // An image's size is read from its file after the list has been handed over.
    details.sizeKnown = item.type != ClipboardItemType::image;
    return details;
}

PanelEntry entryOf(ClipboardItemPreview preview, const Details& details) {
    PanelEntry entry;
    entry.preview = std::move(preview);
    entry.foldedText = details.foldedText;
    entry.lines = details.lines;
    entry.files = details.files;
    entry.countsKnown = details.countsKnown;
    entry.pixelSize = details.pixelSize;
    return entry;
}

} // namespace

PanelHistoryReader::PanelHistoryReader(std::shared_ptr<HistoryStore> store, QObject* parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>()) {
    m_shared->store = std::move(store);
    m_pool.setMaxThreadCount(1);
    // The thread is kept: an expiry timeout would wake the idle program once more when it runs
    // out, and a thread started anew for each showing's read would delay the list the showing
    // waits for.
    m_pool.setExpiryTimeout(-1);
    // The first read would otherwise pay for loading the folding tables while the main thread
    // waits for it. (Not the image plugins: asking for the supported formats loads every one of
    // them and the libraries they use, for the rest of the program's life. A TIFF's plugin is
    // loaded here, on the worker, when the first TIFF is read.)
    m_pool.start([] { SearchFolding::foldToUtf8(QStringLiteral("\u00C9")); });
}

PanelHistoryReader::~PanelHistoryReader() {
    ++m_shared->readGeneration;
    ++m_shared->searchGeneration;
    m_pool.waitForDone();
}

std::optional<QList<PanelEntry>> PanelHistoryReader::read(qint64 limit,
                                                          std::chrono::milliseconds wait) {
    const quint64 generation = ++m_shared->readGeneration;
    ++m_shared->searchGeneration;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->answerGeneration = generation;
        m_shared->answerReady = false;
        m_shared->answerTaken = false;
        m_shared->answer.reset();
    }
    const std::shared_ptr<Shared> shared = m_shared;
    m_pool.start([this, shared, generation, limit] {
        if (shared->readGeneration != generation || !shared->store)
            return;
        HistoryStore& store = *shared->store;
        std::optional<QList<PanelEntry>> entries;
        try {
            if (shared->previewsLimit != limit)
                shared->version = {};
            if (std::optional<QList<ClipboardItemPreview>> fresh =
                    store.recentPreviewsIfChanged(limit, completeTextBytes, shared->version)) {
                shared->previews = *std::move(fresh);
                shared->previewsLimit = limit;
                shared->built.reset();
            }
            if (!shared->built)
                shared->built = buildEntries(*shared);
            entries = shared->built;
        } catch (const std::exception&) {
            entries.reset();
        }
        {
            std::lock_guard lock(shared->mutex);
            if (shared->answerGeneration != generation)
                return;
            shared->answer = std::move(entries);
            shared->answerReady = true;
        }
        shared->answered.notify_all();
        QMetaObject::invokeMethod(this, [this, generation] { deliverRead(generation); },
                                  Qt::QueuedConnection);

        countLongTexts(generation);
    });

    std::unique_lock lock(m_shared->mutex);
    m_shared->answered.wait_for(lock, wait, [&] {
        return m_shared->answerReady && m_shared->answerGeneration == generation;
    });
    if (!m_shared->answerReady || m_shared->answerGeneration != generation)
        return std::nullopt;
    m_shared->answerTaken = true;
    if (!m_shared->answer && onReadFailed) {
        lock.unlock();
        onReadFailed();
        return std::nullopt;
    }
    return std::move(m_shared->answer);
}

// The entries of the previews read last, with what is known of each; what is worked out anew is
// kept for the next read.
QList<PanelEntry> PanelHistoryReader::buildEntries(Shared& shared) {
    QHash<QString, Details> kept;
    QHash<QString, ClipboardItem> images;
    QList<PanelEntry> entries;
    entries.reserve(shared.previews.size());
    for (const ClipboardItemPreview& preview : std::as_const(shared.previews)) {
        const QString id = preview.item.id;
        auto known = shared.details.constFind(id);
        const Details details = known != shared.details.cend() ? *known : detailsOf(preview);
        kept.insert(id, details);
        if (preview.item.type == ClipboardItemType::image)
            images.insert(id, preview.item);
        entries.append(entryOf(preview, details));
    }
    // Entries that left the list are forgotten.
    shared.details = std::move(kept);
    shared.images = std::move(images);
    return entries;
}

bool PanelHistoryReader::isAnswerPending() const {
    std::lock_guard lock(m_shared->mutex);
    return !m_shared->answerTaken;
}

void PanelHistoryReader::deliverRead(quint64 generation) {
    std::optional<QList<PanelEntry>> answer;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->answerGeneration != generation || !m_shared->answerReady ||
            m_shared->answerTaken)
            return;
        m_shared->answerTaken = true;
        answer = std::move(m_shared->answer);
    }
    if (answer) {
        if (onListRead)
            onListRead(*answer);
    } else if (onReadFailed) {
        onReadFailed();
    }
}

void PanelHistoryReader::countLongTexts(quint64 generation) {
    // A long text is read through once for its counts. A newer read stops this, and a search
    // goes first: what is not counted yet is counted after it.
    const std::shared_ptr<Shared>& shared = m_shared;
    HistoryStore& store = *shared->store;
    for (auto details = shared->details.begin(); details != shared->details.end(); ++details) {
        if (details->sizeKnown)
            continue;
        if (shared->readGeneration != generation)
            return;
        details->sizeKnown = true;
        const auto image = shared->images.constFind(details.key());
        if (image == shared->images.cend())
            continue;
        if (const std::unique_ptr<QFile> file = store.openBlob(*image))
            details->pixelSize = BlobImageReader::size(*file);
        shared->built.reset();
        QMetaObject::invokeMethod(
            this,
            [this, generation, id = details.key(), size = details->pixelSize] {
                if (m_shared->readGeneration == generation && onPixelSize)
                    onPixelSize(id, size);
            },
            Qt::QueuedConnection);
    }
    for (auto details = shared->details.begin(); details != shared->details.end(); ++details) {
        if (details->countsKnown)
            continue;
        const QString id = details.key();
        TextCounts counts;
        bool stopped = false;
        try {
            store.readText(id, chunkBytes, [&](QByteArrayView piece) {
                stopped = shared->readGeneration != generation || shared->searchesWaiting > 0;
                if (!stopped)
                    counts.feed(piece);
                return !stopped;
            });
        } catch (const std::exception&) {
            details->countsKnown = true;
            shared->built.reset();
            continue;
        }
        if (stopped) {
            if (shared->readGeneration == generation)
                m_pool.start([this, generation] { countLongTexts(generation); }, -1);
            return;
        }
        details->lines = counts.lines();
        details->files = counts.nonEmptyPieces();
        details->countsKnown = true;
        shared->built.reset();
        QMetaObject::invokeMethod(
            this,
            [this, generation, id, lines = counts.lines(), files = counts.nonEmptyPieces()] {
                if (m_shared->readGeneration == generation && onCounts)
                    onCounts(id, lines, files);
            },
            Qt::QueuedConnection);
    }
    // Made now, with what was just learned, the list is ready for the next showing's read, which
    // the showing waits for.
    if (!shared->built && shared->readGeneration == generation)
        shared->built = buildEntries(*shared);
}

void PanelHistoryReader::search(const QByteArray& foldedQuery, const QStringList& ids) {
    const quint64 generation = ++m_shared->searchGeneration;
    const std::shared_ptr<Shared> shared = m_shared;
    ++shared->searchesWaiting;
    m_pool.start([this, shared, generation, foldedQuery, ids] {
        --shared->searchesWaiting;
        for (const QString& id : ids) {
            if (shared->searchGeneration != generation || !shared->store)
                return;
            StreamingTextSearch search(foldedQuery);
            try {
                shared->store->readText(id, chunkBytes, [&](QByteArrayView piece) {
                    return shared->searchGeneration == generation && !search.feed(piece);
                });
            } catch (const std::exception&) {
                continue;
            }
            if (search.found()) {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, id] {
                        if (m_shared->searchGeneration == generation && onMatch)
                            onMatch(id);
                    },
                    Qt::QueuedConnection);
            }
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (m_shared->searchGeneration == generation && onSearchFinished)
                    onSearchFinished();
            },
            Qt::QueuedConnection);
    });
}

void PanelHistoryReader::cancelSearch() {
    ++m_shared->searchGeneration;
}
