#include "SettingsWindowController.h"

#include "Localization/LocalizationManager.h"
#include "UI/Settings/SettingsView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

SettingsWindowController::SettingsWindowController(std::shared_ptr<SettingsStore> settings,
                                                   QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings)) {}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show() {
    LocalizationManager& loc = LocalizationManager::shared();
    if (!m_window) {
        // Titled and closable only: no resizing, no minimizing.
        m_window =
            std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint |
                                                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        m_window->setObjectName(QStringLiteral("settingsWindow"));
        auto* view = new SettingsView(m_settings, loc, m_window.get());
        view->onRecordingChanged = [this](bool recording) {
            if (onRecordingChanged)
                onRecordingChanged(recording);
        };
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        // 440 wide as the form, as high as it needs, and neither can be changed.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        // The window itself can hold the keys, so that no control needs to (see below).
        m_window->setFocusPolicy(Qt::ClickFocus);
        // Closed from the keyboard as well. While the recorder records it takes every key
        // first, so Escape then only cancels the recording.
        auto* closing = new QShortcut(m_window.get());
        closing->setKeys({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
        connect(closing, &QShortcut::activated, m_window.get(), &QWidget::close);
    }

    // On every opening the window itself has the keys, not the control that had them last: an
    // arrow key pressed then would change the limit and trim the history. Tab, or a click, puts
    // the focus on a control.
    m_window->setFocus(Qt::OtherFocusReason);

    const QString title = loc.string(QStringLiteral("settings.window.title"));
    m_window->setWindowTitle(title);
    m_window->setAccessibleName(title);

    m_window->adjustSize();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    // A window minimised by the window manager comes back as well.
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
