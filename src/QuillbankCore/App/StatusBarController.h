#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMenu;
class QSystemTrayIcon;

// The tray icon and its menu: open or close the panel, settings, clear the history, the support
// page, quit. The menu is never edited: every change of the language or of an enabled entry builds
// a whole new menu and puts it in place of the old one. The shortcuts the menu shows work while it
// is open.
class StatusBarController final : public QObject {
    Q_OBJECT

public:
    // Shows the icon with a first menu whose panel and settings entries are disabled.
    explicit StatusBarController(QObject* parent = nullptr);
    ~StatusBarController() override;

    // Shows a message in the tray's balloon (the desktop's notification where the tray is a
    // status-notifier host).
    void showMessage(const QString& title, const QString& text);
    // Whether a tray has given the icon its place on the screen.
    bool isPlacedInTray() const;
    // Builds the menu anew with the current language's titles.
    void rebuildMenu();
    void setPanelEnabled(bool enabled);
    void setSettingsEnabled(bool enabled);
    // The hot key that opens the panel, written beside its entry as menus show shortcuts; empty
    // when there is none.
    void setPanelHotkey(const QString& name);
    // A warning in the tray's message balloon.
    void showWarning(const QString& message);

    std::function<void()> onOpenPanel;
    std::function<void()> onOpenSettings;
    std::function<void()> onClearHistory;
    // What the quit entry runs; without one, the event loop ends at once.
    std::function<void()> onQuit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu* buildMenu();
    void retire(QMenu* menu);

    QSystemTrayIcon* m_trayIcon = nullptr;
    QPointer<QMenu> m_menu;
    // Replaced menus that were open at the time; each goes once it has closed.
    QList<QPointer<QMenu>> m_retiredMenus;
    bool m_panelEnabled = false;
    bool m_settingsEnabled = false;
    QString m_panelHotkey;
};
