#pragma once

#include "PasteboardClassifier.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class HistoryStore;
class Pasteboard;
class QTimer;
class Workspace;

// Records every new clipboard content in the history. A timer on the main thread polls the
// clipboard's change count; a new count is classified on the main thread and the clip is added
// (then the history trimmed) on the global thread pool. What is on the clipboard when the monitor
// is built is never recorded, and neither is the one change that the paste-back announces as its
// own through markSelfWrite(). All members are used on the main thread only.
class ClipboardMonitor final : public QObject {
    Q_OBJECT

public:
    ClipboardMonitor(std::shared_ptr<HistoryStore> store, std::shared_ptr<Pasteboard> pasteboard,
                     std::shared_ptr<Workspace> workspace, double pollInterval,
                     QObject* parent = nullptr);
    ~ClipboardMonitor() override;

    // Starts polling; a second call does nothing. There is no stop.
    void start();

    // Records a pending change at once, the store work included, before returning.
    void captureNow();

    // The history limit to trim to after each capture; gives 500 until replaced. An empty
    // function puts that default back.
    const std::function<qint64()>& historyLimitProvider() const { return m_historyLimitProvider; }
    void setHistoryLimitProvider(std::function<qint64()> provider);

    // The change count right after a write of our own; that change is then not recorded.
    void markSelfWrite(qint64 changeCount);

private:
    void poll();
    std::optional<NewClip> pendingClip();

    std::shared_ptr<HistoryStore> m_store;
    PasteboardClassifier m_classifier;
    std::shared_ptr<Pasteboard> m_pasteboard;
    std::shared_ptr<Workspace> m_workspace;
    double m_pollInterval;
    QTimer* m_timer = nullptr;
    qint64 m_lastChangeCount;
    std::function<qint64()> m_historyLimitProvider;
    std::optional<qint64> m_selfWriteChangeCount;
};
