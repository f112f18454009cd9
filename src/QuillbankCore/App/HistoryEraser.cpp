#include "HistoryEraser.h"

#include "Storage/HistoryStore.h"

#include <cstdio>
#include <exception>

HistoryEraser::HistoryEraser(std::shared_ptr<HistoryStore> store, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store)) {
    m_worker.setMaxThreadCount(1);
    // The worker's thread ends when idle: an idle program keeps no thread waiting.
    m_worker.setExpiryTimeout(1000);
}

HistoryEraser::~HistoryEraser() {
    m_worker.waitForDone();
}

template <class Result, class Work>
void HistoryEraser::run(Work work, const char* what,
                        std::function<void(std::optional<Result>)> done) {
    m_worker.start([this, work = std::move(work), what, done = std::move(done)] {
        std::optional<Result> result;
        try {
            result = work(*m_store);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "quillbank: cannot %s: %s\n", what, error.what());
        }
        // The destructor waits for this block, so the object outlives it; the answer is dropped
        // should the object go before the main thread reads it.
        QMetaObject::invokeMethod(
            this, [done, result] { if (done) done(result); }, Qt::QueuedConnection);
    });
}

void HistoryEraser::remove(const QString& id, std::function<void(std::optional<bool>)> done) {
    run<bool>([id](HistoryStore& store) { return store.remove(id); }, "remove the entry",
              std::move(done));
}

void HistoryEraser::count(std::function<void(std::optional<qint64>)> done) {
    run<qint64>([](HistoryStore& store) { return store.count(); }, "count the entries",
                std::move(done));
}

void HistoryEraser::removeAll(std::function<void(std::optional<qint64>)> done) {
    run<qint64>([](HistoryStore& store) { return store.removeAll(); }, "clear the history",
                std::move(done));
}
