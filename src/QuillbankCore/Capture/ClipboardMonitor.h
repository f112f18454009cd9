#pragma once

#include "PasteboardClassifier.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class ClipboardReadWorker;
class ClipboardReader;
class HistoryStore;
class Pasteboard;
class QTimer;
class Workspace;

// Records every new clipboard content in the history. A timer on the main thread polls the
// clipboard's change count. A new count that is not our own write has the content read on a
// worker thread (an owner may answer slowly or never); the snapshot comes back to the main
// thread, is classified there, and the clip is added (then the history trimmed) on a serial
// worker of the monitor's own, so the history keeps the order of the copies. What is on the
// clipboard when the monitor is built is never recorded, and neither is the one change that the
// paste-back announces as its own through markSelfWrite(), nor any content that we own. All
// members are used on the main thread only.
class ClipboardMonitor final : public QObject {
    Q_OBJECT

public:
    ClipboardMonitor(std::shared_ptr<HistoryStore> store, std::shared_ptr<Pasteboard> pasteboard,
                     std::shared_ptr<ClipboardReader> reader, std::shared_ptr<Workspace> workspace,
                     double pollInterval, QObject* parent = nullptr);
    // Waits for the store work handed out so far.
    ~ClipboardMonitor() override;

    // Starts polling; a second call does nothing. There is no stop.
    void start();

    // Records a pending change at once, the store work included, before returning. A read that
    // the clipboard's owner is slow to answer is waited for only briefly; it is then recorded
    // when it comes, as a tick's would be.
    void captureNow();

    // The history limit to trim to after each capture; gives 500 until replaced. An empty
    // function puts that default back.
    const std::function<qint64()>& historyLimitProvider() const { return m_historyLimitProvider; }
    void setHistoryLimitProvider(std::function<qint64()> provider);

    // Trims the history to `limit` on the store worker, after the captures handed to it so far:
    // a capture still waiting there with an older, higher limit cannot undo a lowered one.
    void trimHistory(qint64 limit);

    // The change count right after a write of our own; that change is then not recorded.
    void markSelfWrite(qint64 changeCount);

private:
    void poll();
    // Whether the clipboard holds a change to be read: a new count that is not our own write.
    bool hasPendingChange();
    // Classifies the snapshots that have come back and hands their clips to the store worker.
    void recordSnapshots();

    std::shared_ptr<HistoryStore> m_store;
    PasteboardClassifier m_classifier;
    std::shared_ptr<Pasteboard> m_pasteboard;
    std::shared_ptr<Workspace> m_workspace;
    double m_pollInterval;
    QTimer* m_timer = nullptr;
    qint64 m_lastChangeCount;
    std::function<qint64()> m_historyLimitProvider;
    std::optional<qint64> m_selfWriteChangeCount;
    // One thread, first in first out: a later copy's add never overtakes an earlier one's.
    QThreadPool m_storeWorker;
    // Declared last, so destroyed first: no snapshot comes back once the rest is gone.
    std::unique_ptr<ClipboardReadWorker> m_reads;
};
