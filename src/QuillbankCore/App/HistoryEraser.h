#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class ClipStoreQueue;
class HistoryStore;

// Removes entries from the history away from the main thread: another process may hold the
// database for seconds, and the interface does not wait for it. A removal goes into the store's
// queue after the copies and the other work given before it, waits there for a held database as
// they do, and is done once it answers (or, should the program end first, at the next start).
// Each answer comes back on the main thread.
class HistoryEraser final : public QObject {
    Q_OBJECT

public:
    HistoryEraser(std::shared_ptr<HistoryStore> store, std::shared_ptr<ClipStoreQueue> storeQueue,
                  QObject* parent = nullptr);
    // Waits for the count asked for.
    ~HistoryEraser() override;

    // `done` learns whether the entry is gone: false only when the removal failed for another
    // reason than a busy database (stderr says which).
    void remove(const QString& id, std::function<void(bool)> done);
    // How many entries the history holds; none when that cannot be read. Read at once, without
    // waiting for the store's queue.
    void count(std::function<void(std::optional<qint64>)> done);
    // Every entry, also those of the copies waiting for the store.
    void removeAll(std::function<void(bool)> done);

private:
    std::function<void(bool)> onMainThread(std::function<void(bool)> done);

    std::shared_ptr<HistoryStore> m_store;
    std::shared_ptr<ClipStoreQueue> m_storeQueue;
    QThreadPool m_worker;
};
