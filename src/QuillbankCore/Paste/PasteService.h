#pragma once

#include "Platform/PasteKeystrokeSender.h"
#include "Platform/RunningApplication.h"
#include "Storage/ClipboardItem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class AccessibilityTrust;
class ClipStoreQueue;
class ClipboardMonitor;
class HistoryStore;
class Pasteboard;
class Workspace;

// Puts a chosen history entry back on the clipboard, tells the monitor that this change is our
// own, records the use and, when synthesized keys are allowed, brings the application that was in
// front back and sends it the shortcut that makes it paste. Main thread only.
class PasteService final : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        // Written, and the keystroke is scheduled.
        pasted,
        // Written and marked as used, but keys cannot be synthesized: nothing was activated or
        // sent. The entry waits on the clipboard for a manual paste.
        needsAccessibility,
        // The entry's stored bytes are missing or damaged: the clipboard is as it was, the entry
        // is not marked as used, nothing was activated or sent, and entryDamaged() was emitted.
        damaged,
    };

    // The monitor is held weakly: once it is gone, writes set no own-write marker. The use of an
    // entry is recorded through `storeQueue`, after the store work asked for before it.
    PasteService(std::shared_ptr<HistoryStore> store, std::shared_ptr<ClipStoreQueue> storeQueue,
                 ClipboardMonitor* monitor,
                 std::shared_ptr<Pasteboard> pasteboard, std::shared_ptr<Workspace> workspace,
                 std::shared_ptr<PasteKeystrokeSender> keystrokeSender,
                 std::shared_ptr<AccessibilityTrust> trust, QObject* parent = nullptr);
    ~PasteService() override;

    // Returns without waiting for the keystroke or the database, which follows 0.05 s after the activation
    // request (also without a previous application: it then goes to the window in front). The
    // keystroke is the one the receiving window pastes on; a window that pastes the primary
    // selection finds the entry there too.
    Outcome paste(const ClipboardItem& item, const std::optional<RunningApplication>& previousApp);

    // Clears the clipboard, writes the entry's representations and marks the change as our own.
    // An entry whose stored bytes are missing or damaged writes nothing and gives false.
    bool writeToPasteboard(const ClipboardItem& item);

    // Whether the bytes begin with the first four bytes of the PNG signature.
    static bool isPNG(QByteArrayView bytes);

    void sendPasteKeystroke(PasteKeystroke keystroke);

signals:
    // A paste refused because the entry's stored bytes are missing or damaged; `message` says so
    // to the user, in the interface language.
    void entryDamaged(const QString& message);

private:
    // The blob bytes of an entry that needs them, when they are the ones it was stored with.
    std::optional<QByteArray> storedBytes(const ClipboardItem& item) const;
    void write(const ClipboardItem& item, const std::optional<QByteArray>& blob);
    void reportDamaged(const ClipboardItem& item);

    std::shared_ptr<HistoryStore> m_store;
    std::shared_ptr<ClipStoreQueue> m_storeQueue;
    QPointer<ClipboardMonitor> m_monitor;
    std::shared_ptr<Pasteboard> m_pasteboard;
    std::shared_ptr<Workspace> m_workspace;
    std::shared_ptr<PasteKeystrokeSender> m_keystrokeSender;
    std::shared_ptr<AccessibilityTrust> m_trust;
};
