#pragma once

#include "Platform/RunningApplication.h"
#include "Storage/ClipboardItem.h"

#include <QByteArrayView>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class AccessibilityTrust;
class ClipboardMonitor;
class HistoryStore;
class Pasteboard;
class PasteKeystrokeSender;
class Workspace;

// Puts a chosen history entry back on the clipboard, tells the monitor that this change is our
// own, records the use and, when synthesized keys are allowed, brings the application that was in
// front back and sends it Ctrl+V. Main thread only.
class PasteService final : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        // Written, and the keystroke is scheduled.
        pasted,
        // Written and marked as used, but keys cannot be synthesized: nothing was activated or
        // sent. The entry waits on the clipboard for a manual paste.
        needsAccessibility,
    };

    // The monitor is held weakly: once it is gone, writes set no own-write marker.
    PasteService(std::shared_ptr<HistoryStore> store, ClipboardMonitor* monitor,
                 std::shared_ptr<Pasteboard> pasteboard, std::shared_ptr<Workspace> workspace,
                 std::shared_ptr<PasteKeystrokeSender> keystrokeSender,
                 std::shared_ptr<AccessibilityTrust> trust, QObject* parent = nullptr);
    ~PasteService() override;

    // Returns without waiting for the keystroke, which follows 0.05 s after the activation
    // request (also without a previous application: it then goes to the window in front).
    Outcome paste(const ClipboardItem& item, const std::optional<RunningApplication>& previousApp);

    // Clears the clipboard, writes the entry's representations and marks the change as our own.
    void writeToPasteboard(const ClipboardItem& item);

    // Whether the bytes begin with the first four bytes of the PNG signature.
    static bool isPNG(QByteArrayView bytes);

    void sendPasteKeystroke();

private:
    std::shared_ptr<HistoryStore> m_store;
    QPointer<ClipboardMonitor> m_monitor;
    std::shared_ptr<Pasteboard> m_pasteboard;
    std::shared_ptr<Workspace> m_workspace;
    std::shared_ptr<PasteKeystrokeSender> m_keystrokeSender;
    std::shared_ptr<AccessibilityTrust> m_trust;
};
