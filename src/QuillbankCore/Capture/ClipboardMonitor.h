#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ClipStoreQueue;
class ClipboardReadWorker;
class ClipboardReader;
class HistoryStore;
class Pasteboard;
class Workspace;

// Records every new clipboard content in the history. The pasteboard tells of each rise of its
// change count (the X server's notice of a new owner); a new count that is not our own write has
// the content read, classified and hashed on a worker thread (an owner may answer slowly or
// never, and a content may be hundreds of megabytes). The finished clip comes back to the main
// thread, which only hands it on to the store's queue, so the history keeps the order of the
// copies. Nothing runs while the clipboard stays as it is. What is on the clipboard when the
// monitor is built is never recorded, and neither is the one change that the paste-back
// announces as its own through markSelfWrite(), nor any content that we own. All members are
// used on the main thread only.
class ClipboardMonitor final : public QObject {
    Q_OBJECT

public:
    ClipboardMonitor(std::shared_ptr<HistoryStore> store, std::shared_ptr<Pasteboard> pasteboard,
                     std::shared_ptr<ClipboardReader> reader, std::shared_ptr<Workspace> workspace,
                     QObject* parent = nullptr);
    // Hands its clips to `storeQueue`, which others may give work too.
    ClipboardMonitor(std::shared_ptr<ClipStoreQueue> storeQueue,
                     std::shared_ptr<Pasteboard> pasteboard, std::shared_ptr<ClipboardReader> reader,
                     std::shared_ptr<Workspace> workspace, QObject* parent = nullptr);
    // Ends the reads and lets go of the store's queue, which, with its last owner, stores the
    // clip in hand, and the clips that wait for a database held by another process only while it
    // answers.
    ~ClipboardMonitor() override;

    // Starts following the pasteboard's changes; a second call does nothing. There is no stop.
    void start();

    // Looks at once for a change not seen yet, so that a copy announced before the call reaches
    // the list that the panel reads, and calls `caughtUp` on the main thread once every such copy
    // is in the store (or is known to be lost: its owner's answer was too slow, too large or
    // unusable, or the store failed). That is before returning when the read and the store work
    // finish within a few milliseconds; the main thread never waits longer, and the call comes
    // later, from the event loop, when they do. A read takes at most its own bounds; a store
    // held by another process is waited for as long as it is held.
    void captureNow(std::function<void()> caughtUp = {});

    // The history limit to trim to after each capture; gives 500 until replaced. An empty
    // function puts that default back.
    const std::function<qint64()>& historyLimitProvider() const { return m_historyLimitProvider; }
    void setHistoryLimitProvider(std::function<qint64()> provider);

    // Trims the history to `limit` on the store worker, after the captures handed to it so far:
    // a capture still waiting there with an older, higher limit cannot undo a lowered one.
    void trimHistory(qint64 limit);

    // The change count right after a write of our own; that change is then not recorded.
    void markSelfWrite(qint64 changeCount);

    // Lets the copies under way end before the program does, without holding up the event loop:
    // a change already announced is read, the clips read are handed to the store, and `done`
    // runs from the event loop once every read and all store work are finished, or once
    // `bound` has passed; a read still under way then is given up with a line on stderr. Clips
    // that still wait for a database held by another process are left to the store's queue,
    // which names them as it ends. Called once, at the end.
    void finishPending(std::chrono::milliseconds bound, std::function<void()> done);

    // Drops every copy announced so far that has not reached the store's queue: reads under way
    // or about to begin, and clips not handed over yet. What is on the clipboard now is then
    // taken as seen, as at the start. For a Clear History: nothing copied before it may be
    // stored after it.
    void dropCopiesUnderWay();

private:
    // Runs from the event loop after the count rose: never inside a write of ours, which tells
    // its count to markSelfWrite() only once it is done.
    void scheduleCheck();
    // Has a change that is not our own write read.
    void checkForChange();
    // Whether the clipboard holds a change to be read: a new count that is not our own write.
    bool hasPendingChange();
    // Hands the clips that have come back to the store's queue.
    void storeClips();
    // One look of finishPending(): whether it is over.
    bool finishedPending();
    // Calls the catch-up callbacks whose copies are all done with.
    void settleCatchUps();

    struct CatchUp {
        // The last read asked for before the catch-up; then, once it has ended, the last store
        // job given by then.
        quint64 read = 0;
        std::optional<quint64> storeJob;
        std::function<void()> caughtUp;
    };

    std::shared_ptr<Pasteboard> m_pasteboard;
    std::shared_ptr<Workspace> m_workspace;
    bool m_started = false;
    bool m_checkScheduled = false;
    qint64 m_lastChangeCount;
    std::function<qint64()> m_historyLimitProvider;
    std::optional<qint64> m_selfWriteChangeCount;
    std::chrono::steady_clock::time_point m_finishDeadline;
    std::function<void()> m_onFinished;
    quint64 m_readRequested = 0;
    quint64 m_readThrough = 0;
    quint64 m_storeJobGiven = 0;
    std::vector<CatchUp> m_catchUps;
    std::shared_ptr<ClipStoreQueue> m_storeQueue;
    // Declared last, so destroyed first: no clip comes back once the rest is gone.
    std::unique_ptr<ClipboardReadWorker> m_reads;
};
