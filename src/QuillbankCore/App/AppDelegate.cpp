#include "AppDelegate.h"

#include "ProgramInfo/AppInfo.h"
#include "Localization/LocalizationManager.h"
#include "App/ClearHistoryPrompt.h"
#include "App/HistoryEraser.h"
#include "App/StatusBarController.h"
#include "Capture/ClipStoreQueue.h"
#include "Capture/ClipboardMonitor.h"
#include "Hotkey/HotkeyManager.h"
#include "Hotkey/HotkeyName.h"
#include "Hotkey/HotkeyNameWatch.h"
#include "Paste/AccessibilityPermission.h"
#include "Paste/PasteService.h"
#include "Platform/KeyboardLayout.h"
#include "Platform/Session/PlatformServicesFactory.h"
#include "Storage/HistoryStore.h"
#include "UI/Panel/PanelController.h"
#include "Preferences/JsonFileUserDefaults.h"
#include "Preferences/LaunchAtLoginService.h"
#include "Preferences/SettingsStore.h"
#include "UI/Settings/SettingsWindowController.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <exception>
#include <utility>

namespace {

constexpr qint64 fallbackHistoryLimit = 500;
// Stored with the preferences once the first start's message has been shown.
const QString firstStartMessageShownKey = QStringLiteral("firstStartMessageShown");
// The balloon waits for a tray to dock the icon in: a minute, looking four times a second.
constexpr int trayWaitIntervalMs = 250;
constexpr int trayWaitAttempts = 240;
// A status-notifier host never gives the icon a place on the screen; past this, the balloon
// goes out without one.
constexpr int placeWaitAttempts = 8;
// How long the end waits for a copy being read or stored: long enough for an ordinary copy and a
// database that another process holds for a moment, short enough for a session's logout.
constexpr std::chrono::milliseconds finishCopiesBound{2000};

void warn(const QString& message) {
    std::fprintf(stderr, "quillbank: %s\n", qUtf8Printable(message));
}

} // namespace

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent),
      m_platform(PlatformServicesFactory::forSession()),
      m_hotkeyManager(std::make_unique<HotkeyManager>(std::move(m_platform.hotkeyService))) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    // 1. The tray comes first, so that quitting works whatever fails after it.
    m_statusBarController = new StatusBarController(this);
    m_statusBarController->onQuit = [delegate = QPointer<AppDelegate>(this)] {
        if (delegate) delegate->quit();
    };

    // 2. Without the history there is nothing to wire: the tray stays as it is.
    try {
        m_store = HistoryStore::makeDefault();
    } catch (const std::exception& error) {
        warn(QStringLiteral("cannot open the history at %1: %2")
                 .arg(QDir(AppInfo::supportDirectory()).filePath(QStringLiteral("quillbank.sqlite")),
                      QString::fromLocal8Bit(error.what())));
        return;
    }

    // 3. and 4.
    m_defaults = std::make_shared<JsonFileUserDefaults>();
    m_settings = std::make_shared<SettingsStore>(m_defaults);
    LocalizationManager::shared().setLanguage(m_settings->language());
    m_statusBarController->rebuildMenu();

    // 5. The monitor remembers the clipboard as it is now: what was copied before launch is not
    // recorded.
    m_workspace = m_platform.workspace;
    const std::shared_ptr<Pasteboard> pasteboard = m_platform.pasteboard;
    // Removals that waited for the database when the program last ended are done first.
    m_storeQueue = std::make_shared<ClipStoreQueue>(
        m_store, ClipStoreQueue::Bounds{},
        QDir(AppInfo::supportDirectory()).filePath(QStringLiteral("pending-removals")));
    m_monitor = new ClipboardMonitor(m_storeQueue, pasteboard, m_platform.clipboardReader,
                                     m_workspace, this);
    std::weak_ptr<SettingsStore> weakSettings = m_settings;
    m_monitor->setHistoryLimitProvider([weakSettings] {
        const auto settings = weakSettings.lock();
        return settings ? settings->historyLimit() : fallbackHistoryLimit;
    });
    m_monitor->start();

    // 6. A copy made since the monitor's last look is in the list the panel shows.
    m_panelController = new PanelController(m_store, m_workspace, this);
    m_panelController->onWillShow = [monitor = m_monitor](std::function<void()> caughtUp) {
        if (monitor)
            monitor->captureNow(std::move(caughtUp));
        else
            caughtUp();
    };

    // 7.
    m_pasteService = std::make_shared<PasteService>(m_store, m_storeQueue, m_monitor, pasteboard,
                                                    m_workspace, m_platform.pasteKeystrokeSender,
                                                    m_platform.accessibilityTrust);
    connect(m_pasteService.get(), &PasteService::entryDamaged, m_statusBarController,
            &StatusBarController::showWarning);
    m_settingsWindowController = new SettingsWindowController(m_settings, this);

    // 8.
    m_panelController->onCommit = [delegate = QPointer<AppDelegate>(this),
                                   pasteService = m_pasteService](const ClipboardItem& item) {
        if (!delegate || !delegate->m_panelController) return;
        const auto outcome = pasteService->paste(item, delegate->m_panelController->previousApp());
        // The alert waits for the user in an event loop of its own. Run from here, that loop
        // would run inside the panel's handling of the click or key, and a panel shown again
        // meanwhile deletes the very view that handling returns to.
        if (outcome == PasteService::Outcome::needsAccessibility) {
            QTimer::singleShot(0, delegate, &AppDelegate::showAccessibilityOnboarding);
        }
    };
    // Lowering the limit may remove thousands of entries: never on the GUI thread.
    m_settings->onHistoryLimitChange = [monitor = m_monitor](qint64 limit) {
        if (monitor) monitor->trimHistory(limit);
    };
    m_settings->onHotkeyChange = [delegate = QPointer<AppDelegate>(this)](HotkeyCombo combo) {
        if (!delegate) return;
        delegate->m_hotkeyManager->registerHotkey(combo);
        delegate->showHotkeyInTray();
        if (delegate->m_hotkeyNameWatch) delegate->m_hotkeyNameWatch->rememberName();
    };
    m_settings->onLaunchAtLoginChange = [](bool enabled) { LaunchAtLoginService::setEnabled(enabled); };
    m_settings->onLanguageChange = [statusBar = m_statusBarController](AppLanguage language) {
        LocalizationManager::shared().setLanguage(language);
        if (statusBar) statusBar->rebuildMenu();
    };
    m_statusBarController->onOpenPanel = [panel = m_panelController] {
        if (panel) panel->toggle();
    };
    m_statusBarController->onOpenSettings = [window = m_settingsWindowController] {
        if (window) window->show();
    };
    wirePanelUpkeep();
    // The hot-key grab would swallow the very keys the recorder is waiting for.
    m_settingsWindowController->onRecordingChanged = [delegate = QPointer<AppDelegate>(this)](bool recording) {
        if (delegate) delegate->m_hotkeyManager->setSuspended(recording);
    };

    // 9.
    m_statusBarController->setPanelEnabled(true);
    m_statusBarController->setSettingsEnabled(true);

    // 10.
    m_hotkeyManager->onTrigger = [panel = m_panelController] {
        if (panel) panel->toggle();
    };
    const HotkeyCombo combo{m_settings->hotkeyKeyCode(), m_settings->hotkeyModifiers()};
    m_keyboardLayout = KeyboardLayout::system();
    const QString name = HotkeyName::of(combo, m_keyboardLayout.get());
    if (!m_settings->hotkeyProblem().isEmpty())
        warn(QStringLiteral("the stored hot key is refused (%1); %2 is used instead")
                 .arg(m_settings->hotkeyProblem(), name));
    m_hotkeyManager->registerHotkey(combo);
    if (m_hotkeyManager->currentCombo() != combo)
        warn(QStringLiteral("the hot key %1 cannot be registered (another program may hold it); "
                            "record another one in the settings")
                 .arg(name));
    showHotkeyInTray();
    announceStart(m_hotkeyManager->currentCombo() == combo);
    // Another layout writes the same key with another character.
    if (m_keyboardLayout)
        connect(m_keyboardLayout.get(), &KeyboardLayout::changed, this,
                &AppDelegate::showHotkeyInTray);
    // The same key may now be another program's shortcut: the user hears of it once.
    m_hotkeyNameWatch = new HotkeyNameWatch(
        m_keyboardLayout, [manager = m_hotkeyManager.get()] { return manager->currentCombo(); }, this);
    connect(m_hotkeyNameWatch, &HotkeyNameWatch::nameChanged, this, [this](const QString& name) {
        if (!m_statusBarController) return;
        const auto& localization = LocalizationManager::shared();
        m_statusBarController->showMessage(
            localization.string(QStringLiteral("hotkey.renamed.title")),
            localization.string(QStringLiteral("hotkey.renamed.message")).replace(QStringLiteral("%1"), name));
    });
}

void AppDelegate::showHotkeyInTray() {
    if (!m_statusBarController) return;
    const std::optional<HotkeyCombo> combo = m_hotkeyManager->currentCombo();
    m_statusBarController->setPanelHotkey(
        combo ? HotkeyName::of(*combo, m_keyboardLayout.get()) : QString());
}

void AppDelegate::perform(RemoteAction action) {
    switch (action) {
    case RemoteAction::show:
        if (m_panelController)
            m_panelController->toggle();
        break;
    case RemoteAction::settings:
        if (m_settingsWindowController)
            m_settingsWindowController->show();
        break;
    case RemoteAction::quit:
        quit();
        break;
    }
}

void AppDelegate::quit() {
    if (std::exchange(m_quitting, true))
        return;
    if (!m_monitor) {
        QCoreApplication::quit();
        return;
    }
    m_monitor->finishPending(finishCopiesBound, [] { QCoreApplication::quit(); });
}

void AppDelegate::announceStart(bool hotkeyRegistered) {
    const QString hotkeyName =
        hotkeyRegistered ? HotkeyName::of({m_settings->hotkeyKeyCode(), m_settings->hotkeyModifiers()},
                                          m_keyboardLayout.get())
                         : QString();
    const QString line =
        hotkeyName.isEmpty()
            ? QStringLiteral("Quillbank is running: open your clipboard history from its tray icon")
            : QStringLiteral("Quillbank is running: press %1 to open your clipboard history").arg(hotkeyName);
    std::fprintf(stdout, "%s\n", qUtf8Printable(line));
    std::fflush(stdout);
    if (!m_defaults->boolean(firstStartMessageShownKey))
        showFirstStartMessage(hotkeyName, 0);
}

void AppDelegate::showFirstStartMessage(const QString& hotkeyName, int attempt) {
    if (!m_statusBarController)
        return;
    const bool trayReady = QSystemTrayIcon::isSystemTrayAvailable() &&
                           (m_statusBarController->isPlacedInTray() || attempt >= placeWaitAttempts);
    if (!trayReady) {
        // Without a tray the message waits for the next start.
        if (attempt < trayWaitAttempts) {
            QTimer::singleShot(trayWaitIntervalMs, this, [this, hotkeyName, attempt] {
                showFirstStartMessage(hotkeyName, attempt + 1);
            });
        }
        return;
    }
    auto& localization = LocalizationManager::shared();
    const QString text = hotkeyName.isEmpty()
                             ? localization.string(QStringLiteral("firstStart.messageWithoutHotkey"))
                             : localization.string(QStringLiteral("firstStart.message"))
                                   .replace(QStringLiteral("%1"), hotkeyName);
    m_statusBarController->showMessage(localization.string(QStringLiteral("firstStart.title")), text);
    m_defaults->setBoolean(firstStartMessageShownKey, true);
}

// Removing entries, the panel's size across restarts, Ctrl+, in the panel, and the panel built
// ahead of its first show.
void AppDelegate::wirePanelUpkeep() {
    m_eraser = new HistoryEraser(m_store, m_storeQueue, this);
    const QPointer<PanelController> panel = m_panelController;
    // The panel leaves a removed entry out until the store has removed it, however long another
    // process holds the database.
    m_panelController->onRemove = [eraser = m_eraser, panel](const ClipboardItem& item) {
        if (!eraser) return;
        eraser->remove(item.id, [panel, id = item.id](bool) {
            if (panel) panel->removalFinished(id);
        });
    };
    m_statusBarController->onClearHistory = [eraser = m_eraser, panel,
                                             monitor = m_monitor] {
        if (!eraser) return;
        eraser->count([eraser, panel, monitor](std::optional<qint64> count) {
            // Nothing to ask about an empty history, nor when the count could not be read.
            if (!eraser || !count || *count == 0) return;
            ClearHistoryPrompt::open(*count, [eraser, panel, monitor] {
                if (!eraser) return;
                // Everything copied before the confirmation goes: a copy still being read is
                // dropped, and the ones waiting for the store are removed with the rest.
                if (monitor) monitor->dropCopiesUnderWay();
                if (panel) panel->clearStarted();
                eraser->removeAll([panel](bool) {
                    if (panel) panel->clearFinished();
                });
            });
        });
    };
    m_panelController->onOpenSettings = [window = m_settingsWindowController] {
        if (window) window->show();
    };
    if (const std::optional<QSize> size = m_settings->panelSize())
        m_panelController->setPanelSize(*size);
    m_panelController->onPanelResized = [settings = std::weak_ptr<SettingsStore>(m_settings)](const QSize& size) {
        if (const auto store = settings.lock()) store->setPanelSize(size);
    };
    // Once the start-up is over, so that the first show costs no more than the others.
    QTimer::singleShot(0, m_panelController.data(), &PanelController::prepare);
}

void AppDelegate::showAccessibilityOnboarding() {
    auto& localization = LocalizationManager::shared();
    QMessageBox alert;
    alert.setIconPixmap(QIcon(QStringLiteral(":/icons/quillbank.svg")).pixmap(64, 64));
    alert.setWindowTitle(QStringLiteral("Quillbank"));
    alert.setText(localization.string(QStringLiteral("onboarding.title")));
    alert.setInformativeText(localization.string(QStringLiteral("onboarding.message")));
    QPushButton* openSettings = alert.addButton(
        localization.string(QStringLiteral("onboarding.openSettings")), QMessageBox::AcceptRole);
    alert.addButton(localization.string(QStringLiteral("onboarding.later")), QMessageBox::RejectRole);
    alert.setDefaultButton(openSettings);
    // The alert must come to the front although the program itself was not active.
    alert.show();
    alert.raise();
    alert.activateWindow();
    alert.exec();
    if (alert.clickedButton() == openSettings) AccessibilityPermission::openSettings();
}
