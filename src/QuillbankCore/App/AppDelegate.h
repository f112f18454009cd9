#pragma once

#include "App/CommandLine.h"
#include "Platform/PlatformServices.h"

#include <QObject>
#include <QPointer>

#include <memory>

class ClipStoreQueue;
class ClipboardMonitor;
class HistoryEraser;
class HistoryStore;
class HotkeyManager;
class HotkeyNameWatch;
class KeyboardLayout;
class PanelController;
class PasteService;
class SettingsStore;
class SettingsWindowController;
class StatusBarController;
class UserDefaults;
class Workspace;

// The composition root: creates every long-lived component once the event loop runs, in an order
// that keeps the tray usable even when the rest cannot start, and connects the components through
// callbacks. Everything it creates lives until the process ends; nothing is torn down on quit.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The start-up. Run once, from the event loop.
    void applicationDidFinishLaunching();

    // An action another start of the program asked for (or this one's command line).
    void perform(RemoteAction action);

    // Ends the program once the copies under way are recorded, or named on stderr where they
    // cannot be within a couple of seconds. The tray's quit entry, a later start's --quit and the
    // termination signals all end it here.
    void quit();

private:
    void wirePanelUpkeep();
    // Tells the user that the entry waits on the clipboard because keys cannot be sent here.
    void showAccessibilityOnboarding();
    // Writes the registered hot key beside the tray's panel entry.
    void showHotkeyInTray();
    // Says on the terminal that the program runs and how to reach the history; on the very first
    // start, says it in the tray's balloon too.
    void announceStart(bool hotkeyRegistered);
    void showFirstStartMessage(const QString& hotkeyName, int attempt);

    // The desktop's services for this session; the hot-key service moves on to the manager.
    PlatformServices m_platform;
    std::unique_ptr<HotkeyManager> m_hotkeyManager;
    QPointer<StatusBarController> m_statusBarController;
    QPointer<ClipboardMonitor> m_monitor;
    std::shared_ptr<HistoryStore> m_store;
    // Every write of the history after the start-up, in the order asked for.
    std::shared_ptr<ClipStoreQueue> m_storeQueue;
    QPointer<PanelController> m_panelController;
    std::shared_ptr<PasteService> m_pasteService;
    std::shared_ptr<UserDefaults> m_defaults;
    std::shared_ptr<SettingsStore> m_settings;
    QPointer<SettingsWindowController> m_settingsWindowController;
    std::shared_ptr<Workspace> m_workspace;
    QPointer<HistoryEraser> m_eraser;
    std::shared_ptr<const KeyboardLayout> m_keyboardLayout;
    QPointer<HotkeyNameWatch> m_hotkeyNameWatch;
    bool m_quitting = false;
};
