#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class HistoryStore;

// Removes entries from the history away from the main thread: another process may hold the
// database for seconds, and the interface does not wait for it. The work runs on one worker of
// its own, in the order it was asked for; each answer comes back on the main thread. A failure is
// printed on stderr, and the answer then carries none.
class HistoryEraser final : public QObject {
    Q_OBJECT

public:
    explicit HistoryEraser(std::shared_ptr<HistoryStore> store, QObject* parent = nullptr);
    // Waits for the work already asked for.
    ~HistoryEraser() override;

    // Whether the entry was there and went.
    void remove(const QString& id, std::function<void(std::optional<bool>)> done);
    void count(std::function<void(std::optional<qint64>)> done);
    // How many entries went.
    void removeAll(std::function<void(std::optional<qint64>)> done);

private:
    template <class Result, class Work>
    void run(Work work, const char* what, std::function<void(std::optional<Result>)> done);

    std::shared_ptr<HistoryStore> m_store;
    QThreadPool m_worker;
};
