#include "StatusBarController.h"

#include "ProgramInfo/AppInfo.h"
#include "Localization/LocalizationManager.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

QAction* addEntry(QMenu* menu, const char* titleKey, bool enabled,
                  const QKeySequence& shortcut = {}) {
    QAction* action =
        menu->addAction(LocalizationManager::shared().string(QLatin1String(titleKey)));
    action->setEnabled(enabled);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // The tray menu is a context menu, where some styles hide shortcuts.
        action->setShortcutVisibleInContextMenu(true);
    }
    return action;
}

} // namespace

StatusBarController::StatusBarController(QObject* parent)
    : QObject(parent)
    , m_trayIcon(new QSystemTrayIcon(this)) {
    // The program's own coloured icon: a single-colour one vanishes on a panel of its colour.
    m_trayIcon->setIcon(QIcon(QStringLiteral(":/icons/quillbank.svg")));
    m_trayIcon->setToolTip(QStringLiteral("Quillbank"));
    // A left click opens the menu as well: the menu is all the icon offers.
    connect(m_trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger && m_menu)
                    m_menu->popup(QCursor::pos());
            });
    rebuildMenu();
    // Shown even where no tray is running yet: the icon docks as soon as one starts.
    m_trayIcon->show();
}

StatusBarController::~StatusBarController() {
    delete m_menu;
    qDeleteAll(m_retiredMenus);
}

void StatusBarController::showMessage(const QString& title, const QString& text) {
    m_trayIcon->showMessage(title, text, m_trayIcon->icon());
}

bool StatusBarController::isPlacedInTray() const {
    // Until the tray host has taken the icon in, Qt gives the icon's own window's place, the
    // screen's corner, and a balloon shown then points there instead of at the icon.
    const QRect geometry = m_trayIcon->geometry();
    return !geometry.isEmpty() && geometry.topLeft() != QPoint(0, 0);
}

void StatusBarController::rebuildMenu() {
    QMenu* menu = buildMenu();
    m_trayIcon->setContextMenu(menu);
    if (m_menu)
        retire(m_menu);
    m_menu = menu;
}

void StatusBarController::setPanelEnabled(bool enabled) {
    m_panelEnabled = enabled;
    rebuildMenu();
}

void StatusBarController::setSettingsEnabled(bool enabled) {
    m_settingsEnabled = enabled;
    rebuildMenu();
}

void StatusBarController::setPanelHotkey(const QString& name) {
    if (name == m_panelHotkey)
        return;
    m_panelHotkey = name;
    rebuildMenu();
}

QMenu* StatusBarController::buildMenu() {
    auto* menu = new QMenu();
    QAction* openPanel = addEntry(menu, "menu.openPanel", m_panelEnabled);
    // Written after a tab, which a menu shows in its shortcut column: the hot key is the
    // desktop's, not a shortcut of the menu, and is written as the desktop writes it.
    if (!m_panelHotkey.isEmpty())
        openPanel->setText(openPanel->text() + QLatin1Char('\t') + m_panelHotkey);
    connect(openPanel, &QAction::triggered, this, [this] {
        if (onOpenPanel)
            onOpenPanel();
    });
    connect(
        addEntry(menu, "menu.settings", m_settingsEnabled, QKeySequence(Qt::CTRL | Qt::Key_Comma)),
        &QAction::triggered, this, [this] {
            if (onOpenSettings)
                onOpenSettings();
        });
    connect(addEntry(menu, "menu.clearHistory", m_panelEnabled), &QAction::triggered, this, [this] {
        if (onClearHistory)
            onClearHistory();
    });
    menu->addSeparator();
    connect(addEntry(menu, "menu.buyMeACoffee", true), &QAction::triggered, this,
            [] { QDesktopServices::openUrl(AppInfo::supportURL()); });
    menu->addSeparator();
    connect(addEntry(menu, "menu.quit", true, QKeySequence(Qt::CTRL | Qt::Key_Q)),
            &QAction::triggered, this, [this] {
                if (onQuit)
                    onQuit();
                else
                    QCoreApplication::quit();
            });
    // An open popup holds the keyboard, and Qt matches no shortcut of a menu without a menu bar.
    menu->installEventFilter(this);
    return menu;
}

bool StatusBarController::eventFilter(QObject* watched, QEvent* event) {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu || event->type() != QEvent::KeyPress)
        return false;
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (QAction* action : menu->actions()) {
        if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
            menu->close();
            action->trigger();
            return true;
        }
    }
    return false;
}

// A menu that is open stays until it closes, so that the entry being chosen still works; the
// deletion is deferred either way, as the call may come from one of the menu's own actions.
void StatusBarController::retire(QMenu* menu) {
    if (!menu->isVisible()) {
        menu->deleteLater();
        return;
    }
    m_retiredMenus.removeIf([](const QPointer<QMenu>& gone) { return gone.isNull(); });
    m_retiredMenus.append(menu);
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
}

void StatusBarController::showWarning(const QString& message) {
    m_trayIcon->showMessage(QStringLiteral("Quillbank"), message, QSystemTrayIcon::Warning);
}
