#include "PanelController.h"

#include "FloatingPanel.h"
#include "PanelView.h"
#include "PanelViewModel.h"
#include "Platform/FloatingWindowHints.h"
#include "Platform/KeyCodeTable.h"
#include "Platform/Workspace.h"
#include "ThumbnailProvider.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

// Virtual key codes of the panel's keys.
constexpr quint32 returnKey = 36;
constexpr quint32 keypadEnterKey = 76;
constexpr std::chrono::milliseconds focusSettleTime{150};
constexpr quint32 escapeKey = 53;
constexpr quint32 downKey = 125;
constexpr quint32 upKey = 126;

} // namespace

PanelController::PanelController(std::shared_ptr<HistoryStore> store,
                                 std::shared_ptr<Workspace> workspace, QObject* parent)
    : QObject(parent)
    , m_viewModel(new PanelViewModel(store, loadLimit, this))
    , m_thumbnailProvider(new ThumbnailProvider(std::move(store), thumbnailMaxPixel, this))
    , m_workspace(std::move(workspace))
    , m_windowHints(FloatingWindowHints::makeDefault()) {
    connect(m_viewModel, &PanelViewModel::historyRead, m_thumbnailProvider,
            &ThumbnailProvider::retainOnly);
}

PanelController::~PanelController() {
    removeKeyMonitor();
    delete m_panel;
}

void PanelController::setPreviousApp(std::optional<RunningApplication> application) {
    m_previousApp = std::move(application);
}

PanelView* PanelController::panelView() const {
    return m_panel ? qobject_cast<PanelView*>(m_panel->contentView()) : nullptr;
}

void PanelController::show() {
    m_previousApp = m_workspace ? m_workspace->frontmostApplication() : std::nullopt;
    if (onWillShow)
        onWillShow();
    m_viewModel->setQuery(QString());
    m_viewModel->reload();
    if (!m_panel) {
        m_panel = new FloatingPanel;
        connect(m_panel, &FloatingPanel::resignedActive, this, &PanelController::panelResignedActive);
        m_panel->winId();
    }
    m_panel->setContentView(makeRootView());
    position(m_panel);
    installKeyMonitor();
    m_windowHints->prepare(m_panel->windowHandle());
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    // Qt takes a window's loss of focus as final only a moment later. Shown again within that
    // moment, the panel is still Qt's focus window, its activation changes nothing in Qt's eyes
    // and its controls would stay inactive: make them active as the window is.
    if (QGuiApplication::focusWindow() == m_panel->windowHandle() && !m_panel->isActiveWindow())
        QApplication::setActiveWindow(m_panel);
}

void PanelController::hide() {
    removeKeyMonitor();
    if (m_panel)
        m_panel->hide();
}

void PanelController::panelResignedActive() {
    // Qt reports the loss of focus of a window a moment after the X server does. Shown again
    // within that moment (the hot key pressed right after a paste), the panel hears of its old
    // loss only after it was shown, before its new focus arrives. Whether the focus really went
    // elsewhere is therefore decided once the window manager has had time to answer.
    QTimer::singleShot(focusSettleTime, this, [this] {
        if (m_panel && m_panel->isVisible() && !m_panel->isActiveWindow())
            hide();
    });
}

void PanelController::toggle() {
    if (m_panel && m_panel->isVisible())
        hide();
    else
        show();
}

PanelView* PanelController::makeRootView() {
    QPointer<PanelController> self(this);
    return new PanelView(m_viewModel, m_thumbnailProvider, [self](const ClipboardItem& item) {
        if (self)
            self->commit(item);
    });
}

void PanelController::commit(const ClipboardItem& item) {
    hide();
    // The panel holds a long text by its start only.
    const std::optional<ClipboardItem> whole = m_viewModel->completeItem(item);
    if (whole && onCommit)
        onCommit(*whole);
}

QPoint PanelController::placement(const QRect& available, const QSize& size) {
    const QRectF area(available);
    const qreal x = area.center().x() - size.width() * 0.5;
    const qreal y = area.center().y() - size.height() * 0.5 - placementLift;
    return QPointF(x, y).toPoint();
}

void PanelController::position(FloatingPanel* panel) {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    panel->move(placement(screen->availableGeometry(), panel->frameGeometry().size()));
}

void PanelController::installKeyMonitor() {
    if (m_keyMonitorInstalled)
        return;
    // Application-wide, so that the keys are seen before the focused search field gets them.
    qApp->installEventFilter(this);
    m_keyMonitorInstalled = true;
}

void PanelController::removeKeyMonitor() {
    if (!m_keyMonitorInstalled)
        return;
    qApp->removeEventFilter(this);
    m_keyMonitorInstalled = false;
}

bool PanelController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !m_panel)
        return false;
    // Key events reach the panel's window first, then its focused control; act on the control's
    // (every key press has one: without a focused control it is the window itself).
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != m_panel)
        return false;
    return handleKey(static_cast<QKeyEvent*>(event));
}

bool PanelController::handleKey(QKeyEvent* event) {
    // While an input method composes, every key is the composition's.
    if (PanelView* view = panelView(); view && view->hasMarkedText())
        return false;
    // Enter on the keypad is a key of its own; the keypad's arrows (Num Lock off) move as the
    // main arrows do.
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    std::optional<quint32> keyCode = KeyCodeTable::keyCodeForQtKey(event->key(), keypad);
    if (keypad && keyCode != keypadEnterKey)
        keyCode = KeyCodeTable::keyCodeForQtKey(event->key(), false);
    if (!keyCode)
        return false;
    switch (*keyCode) {
    case returnKey:
    case keypadEnterKey:
        if (const auto item = m_viewModel->selectedItem())
            commit(*item);
        return true;
    case escapeKey:
        hide();
        return true;
    case downKey:
        m_viewModel->moveSelection(+1);
        return true;
    case upKey:
        m_viewModel->moveSelection(-1);
        return true;
    default:
        return false;
    }
}
