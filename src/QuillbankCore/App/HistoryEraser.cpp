#include "HistoryEraser.h"

#include "Capture/ClipStoreQueue.h"
#include "Storage/HistoryStore.h"

#include <QCoreApplication>
#include <QPointer>

#include <cstdio>
#include <exception>

HistoryEraser::HistoryEraser(std::shared_ptr<HistoryStore> store,
                             std::shared_ptr<ClipStoreQueue> storeQueue, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_storeQueue(std::move(storeQueue)) {
    m_worker.setMaxThreadCount(1);
    // The worker's thread ends when idle: an idle program keeps no thread waiting.
    m_worker.setExpiryTimeout(1000);
}

HistoryEraser::~HistoryEraser() {
    m_worker.waitForDone();
}

std::function<void(bool)> HistoryEraser::onMainThread(std::function<void(bool)> done) {
    // The queue may answer after this object has gone, up to the queue's own end: the answer is
    // then dropped on the main thread.
    return [eraser = QPointer<HistoryEraser>(this), done = std::move(done)](bool removed) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [eraser, done, removed] {
                if (eraser && done)
                    done(removed);
            },
            Qt::QueuedConnection);
    };
}

void HistoryEraser::remove(const QString& id, std::function<void(bool)> done) {
    m_storeQueue->enqueueRemoval(id, onMainThread(std::move(done)));
}

void HistoryEraser::removeAll(std::function<void(bool)> done) {
    m_storeQueue->enqueueClear(onMainThread(std::move(done)));
}

void HistoryEraser::count(std::function<void(std::optional<qint64>)> done) {
    m_worker.start([this, done = std::move(done)] {
        std::optional<qint64> result;
        try {
            result = m_store->count();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "quillbank: cannot count the entries: %s\n", error.what());
        }
        // The destructor waits for this block, so the object outlives it; the answer is dropped
        // should the object go before the main thread reads it.
        QMetaObject::invokeMethod(
            this, [done, result] { if (done) done(result); }, Qt::QueuedConnection);
    });
}
