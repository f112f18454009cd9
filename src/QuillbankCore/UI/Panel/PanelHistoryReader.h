#pragma once

#include "PanelEntry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HistoryStore;

// The panel's reads of the store, all on one worker thread of its own, so that a busy or locked
// database, or a long text, never holds up the main thread:
// - the newest entries, each with what its row and the filter need (a long text is held by its
//   start only), optionally waited for a few milliseconds;
// - then the sizes of images from their files' headers, and the line and file counts of long
//   texts, read through; both once per entry and kept;
// - the search of long texts beyond their start, entry by entry, piece by piece.
// A newer read or search stops the older work at its next piece. Results come back on the main
// thread through the callbacks, which belong to the object that owns the reader.
class PanelHistoryReader final : public QObject {
    Q_OBJECT

public:
    // A text up to this many UTF-8 bytes is held whole; a longer one by this many.
    static constexpr qint64 completeTextBytes = 16 * 1024;
    // A long text is read in pieces of this size.
    static constexpr qint64 chunkBytes = 256 * 1024;

    explicit PanelHistoryReader(std::shared_ptr<HistoryStore> store, QObject* parent = nullptr);
    ~PanelHistoryReader() override;

    // Starts a read of the newest `limit` entries and waits up to `wait` for it. Its result, when
    // it came within the wait, is returned; otherwise it goes to onListRead (or onReadFailed)
    // later. Answers of older reads are dropped.
    std::optional<QList<PanelEntry>> read(qint64 limit, std::chrono::milliseconds wait);

    // Whether the answer of the last read() is still to be handed over.
    bool isAnswerPending() const;

    // Searches the whole texts of the entries `ids` for `foldedQuery`, stopping an earlier
    // search; each entry found goes to onMatch, then onSearchFinished.
    void search(const QByteArray& foldedQuery, const QStringList& ids);
    // Stops the running search; its answers still on their way are dropped.
    void cancelSearch();

    std::function<void(const QList<PanelEntry>&)> onListRead;
    std::function<void()> onReadFailed;
    // The counts of a long text, read through.
    std::function<void(const QString& id, qint64 lines, qint64 files)> onCounts;
    // An image's size in pixels from its file's header; invalid when it cannot be read.
    std::function<void(const QString& id, QSize pixels)> onPixelSize;
    std::function<void(const QString& id)> onMatch;
    std::function<void()> onSearchFinished;

private:
    struct Shared;

    void deliverRead(quint64 generation);
    // On the worker.
    static QList<PanelEntry> buildEntries(Shared& shared);
    void countLongTexts(quint64 generation);

    std::shared_ptr<Shared> m_shared;
    QThreadPool m_pool;
};
