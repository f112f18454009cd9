#include "PanelController.h"

#include "FloatingPanel.h"
#include "HistoryListView.h"
#include "ItemRowView.h"
#include "PanelGeometry.h"
#include "PanelView.h"
#include "PanelViewModel.h"
#include "Storage/HistoryStore.h"
#include "Platform/FloatingWindowHints.h"
#include "Platform/KeyCodeTable.h"
#include "Platform/Workspace.h"
#include "ThumbnailProvider.h"

#include <QAccessible>
#include <QApplication>
#include <QBackingStore>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <utility>

namespace {

// Virtual key codes of the panel's keys.
constexpr quint32 returnKey = 36;
constexpr quint32 keypadEnterKey = 76;
constexpr std::chrono::milliseconds focusSettleTime{150};
// How many settle times a showing's own activation may take before a loss counts anyway.
constexpr int activationWaitRounds = 20;
constexpr quint32 escapeKey = 53;
constexpr quint32 downKey = 125;
constexpr quint32 upKey = 126;
constexpr quint32 homeKey = 115;
constexpr quint32 pageUpKey = 116;
constexpr quint32 forwardDeleteKey = 117;
constexpr quint32 endKey = 119;
constexpr quint32 pageDownKey = 121;
constexpr quint32 commaKey = 43;

} // namespace

PanelController::PanelController(std::shared_ptr<HistoryStore> store,
                                 std::shared_ptr<Workspace> workspace, QObject* parent)
    : QObject(parent)
    , m_viewModel(new PanelViewModel(store, loadLimit, this))
    , m_thumbnailProvider(new ThumbnailProvider(std::move(store), thumbnailPixels(), this))
    , m_workspace(std::move(workspace))
    , m_windowHints(FloatingWindowHints::makeDefault())
    , m_wantedSize(FloatingPanel::initialWidth, FloatingPanel::initialHeight) {
    connect(m_viewModel, &PanelViewModel::historyRead, m_thumbnailProvider,
            &ThumbnailProvider::retainOnly);
    connect(m_viewModel, &PanelViewModel::listStateChanged, this, &PanelController::listSettled);
}

int PanelController::thumbnailPixels() {
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return qCeil(ItemRowView::leadingSize * ratio);
}

PanelController::~PanelController() {
    removeKeyMonitor();
    delete m_nextView;
    delete m_panel;
}

void PanelController::setPreviousApp(std::optional<RunningApplication> application) {
    m_previousApp = std::move(application);
}

PanelView* PanelController::panelView() const {
    return m_panel ? qobject_cast<PanelView*>(m_panel->contentView()) : nullptr;
}

void PanelController::ensurePanel() {
    if (m_panel)
        return;
    m_panel = new FloatingPanel;
    connect(m_panel, &FloatingPanel::resignedActive, this, &PanelController::panelResignedActive);
    connect(m_panel, &FloatingPanel::becameActive, this, [this] { m_activatedSinceShow = true; });
    m_panel->winId();
}

void PanelController::prepare() {
    if (!m_panel) {
        // The first read of the history costs several times the later ones: the database's
        // pages come from the disk, and the reader works out what it keeps of every entry (the
        // folded text, the counts) once. Started now, on the reader's worker, it leaves the first
        // show the cost of the others, and gives the list that show keeps should its own read be
        // late. Once it is in, the content is painted once off screen.
        // Queued: a small history may be read within the call below, before the view to paint
        // exists.
        connect(m_viewModel, &PanelViewModel::historyRead, this, &PanelController::paintAhead,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        m_viewModel->reload(std::chrono::milliseconds(0));
    }
    ensurePanel();
    if (m_nextView)
        return;
    m_nextView = makeRootView();
    // A child that is not shown until the panel's layout takes it in. Styled and laid out at the
    // panel's size now rather than on the way to the screen.
    m_nextView->setParent(m_panel);
    m_nextView->resize(m_panel->size().shrunkBy(m_panel->layout()->contentsMargins()));
    m_nextView->ensurePolished();
    if (QLayout* layout = m_nextView->layout())
        layout->activate();
}

void PanelController::paintAhead() {
    // What only a first frame does: loading the fonts and drawing their glyphs, rendering the
    // icons, building the relative-time formatter, and asking for the thumbnails of the first
    // rows (decoded on the pool). Painted at the panel's pixel ratio, as the shown rows will be.
    if (!m_nextView || !m_panel || m_panel->isVisible())
        return;
    const qreal ratio = m_panel->devicePixelRatioF();
    QImage frame(m_nextView->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    m_nextView->render(&frame);
    // The hints ask the X server for their atoms the first time.
    m_windowHints->prepare(m_panel->windowHandle());
    prepareWindow();
    prepareBackingStore();
    releasePixmapCache();
}

void PanelController::prepareBackingStore() {
    // The window's frames are drawn into memory shared with the X server. The system hands its
    // pages over only as they are first written, a fault for each, which the first frame would
    // otherwise pay for: several milliseconds on a virtual machine. Written once now, at the size
    // the showing will ask for; nothing is sent to the screen.
    QBackingStore* store = m_panel->backingStore();
    if (!store)
        return;
    const QRect whole(QPoint(), m_panel->size());
    store->resize(whole.size());
    store->beginPaint(whole);
    if (QPaintDevice* device = store->paintDevice()) {
        QPainter painter(device);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(whole, Qt::transparent);
    }
    store->endPaint();
}

void PanelController::releasePixmapCache() {
    // Qt's pixmap cache keeps what the style and the icon engines drew, and trims itself on a
    // timer every half minute for as long as it holds anything: an idle program would wake up
    // for it. What the panel needs again is drawn again on its next showing, a small part of a
    // frame; the panel's own icons are kept elsewhere.
    QPixmapCache::clear();
}

void PanelController::prepareWindow() {
    QWindow* window = m_panel->windowHandle();
    // The pointer shapes the panel shows come from the cursor theme, read from the disk the first
    // time each is set on a window; the toolkit keeps them once read. The window is not mapped:
    // nothing is seen, and it goes back to inheriting the pointer of what lies below it.
    for (const Qt::CursorShape shape : {Qt::ArrowCursor, Qt::IBeamCursor})
        window->setCursor(shape);
    window->unsetCursor();
    // The showing moves the window only when the pointer is on another screen since.
    position(m_panel);
    // The first look at the window in front asks the X server for the names it reads.
    if (m_workspace)
        m_workspace->frontmostApplication();
    // What the showing would otherwise build for every control it shows: their descriptions for
    // screen readers, made on the way to the screen whether one listens or not.
    QAccessible::queryAccessibleInterface(m_panel);
    for (QWidget* widget : m_panel->findChildren<QWidget*>())
        QAccessible::queryAccessibleInterface(widget);
}

void PanelController::setPanelSize(const QSize& size) {
    m_wantedSize = size;
    ensurePanel();
    position(m_panel);
}

QSize PanelController::panelSize() const {
    return m_panel ? m_panel->size() : QSize(FloatingPanel::initialWidth, FloatingPanel::initialHeight);
}

void PanelController::removalFinished(const QString& id) {
    m_removing.remove(id);
    m_viewModel->setWithheld(m_removing);
}

void PanelController::clearStarted() {
    ++m_clearsUnderWay;
    m_viewModel->setWithholdingAll(true);
}

void PanelController::clearFinished() {
    if (m_clearsUnderWay > 0 && --m_clearsUnderWay == 0)
        m_viewModel->setWithholdingAll(false);
}

void PanelController::show() {
    m_previousApp = m_workspace ? m_workspace->frontmostApplication() : std::nullopt;
    const quint64 showing = ++m_showing;
    m_commitWaits = false;
    m_catchingUp = bool(onWillShow);
    if (onWillShow) {
        m_inWillShow = true;
        onWillShow([self = QPointer<PanelController>(this), showing] {
            if (self)
                self->caughtUp(showing);
        });
        m_inWillShow = false;
    }
    m_viewModel->setCatchingUp(m_catchingUp);
    m_viewModel->setQuery(QString());
    m_viewModel->followFirstRow();
    m_viewModel->reload();
    // A removal still on its way to the store must not bring its entry back.
    for (const QString& id : std::as_const(m_removing))
        m_viewModel->removeItem(id);
    // A screen of a higher pixel ratio may have come since.
    m_thumbnailProvider->setMaxPixel(thumbnailPixels());
    prepare();
    m_panel->setContentView(std::exchange(m_nextView, nullptr));
    position(m_panel);
    m_shownSize = m_panel->size();
    installKeyMonitor();
    m_windowHints->prepare(m_panel->windowHandle());
    m_activatedSinceShow = false;
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    // Qt takes a window's loss of focus as final only a moment later. Shown again within that
    // moment, the panel is still Qt's focus window, its activation changes nothing in Qt's eyes
    // and its controls would stay inactive: make them active as the window is.
    if (QGuiApplication::focusWindow() == m_panel->windowHandle() && !m_panel->isActiveWindow())
        QApplication::setActiveWindow(m_panel);
}

void PanelController::caughtUp(quint64 showing) {
    if (showing != m_showing || !m_catchingUp)
        return;
    m_catchingUp = false;
    // Within the showing's own catch-up, the read that follows it finds the copies.
    if (m_inWillShow)
        return;
    // Read at once and handed over when it comes: the main thread does not wait for it. Asked
    // for before the catch-up counts as over, so that a commit waiting for it keeps waiting.
    if (m_panel && m_panel->isVisible())
        m_viewModel->reload(std::chrono::milliseconds(0));
    m_viewModel->setCatchingUp(false);
}

bool PanelController::awaitsFreshList() const {
    return m_viewModel->isListPending();
}

void PanelController::listSettled() {
    if (!m_commitWaits || awaitsFreshList())
        return;
    m_commitWaits = false;
    if (!m_panel || !m_panel->isVisible())
        return;
    if (const auto item = m_viewModel->selectedItem())
        commit(*item);
}

void PanelController::commitHighlighted() {
    // The highlight on the first row of a list that may still lack the copy made just before the
    // showing: what the user means is the first row of the list that holds it.
    if (m_viewModel->followsFirstRow() && awaitsFreshList()) {
        m_commitWaits = true;
        return;
    }
    if (const auto item = m_viewModel->selectedItem())
        commit(*item);
}

void PanelController::commitClicked(const ClipboardItem& item) {
    const std::optional<ClipboardItem> highlighted = m_viewModel->selectedItem();
    if (highlighted && highlighted->id == item.id)
        commitHighlighted();
    else
        commit(item);
}

void PanelController::hide() {
    m_commitWaits = false;
    removeKeyMonitor();
    if (!m_panel || !m_panel->isVisible())
        return;
    m_panel->hide();
    releasePixmapCache();
    // The next showing's content is made now, while nobody waits for it.
    QTimer::singleShot(0, this, [this] {
        if (m_panel && !m_panel->isVisible())
            prepare();
    });
    if (m_panel->size() != m_shownSize) {
        m_shownSize = m_panel->size();
        m_wantedSize = m_shownSize;
        if (onPanelResized)
            onPanelResized(m_shownSize);
    }
}

void PanelController::panelResignedActive() {
    // Qt reports the loss of focus of a window a moment after the X server does. Shown again
    // within that moment (the hot key pressed right after a paste), the panel hears of its old
    // loss only after it was shown, before its new focus arrives. Whether the focus really went
    // elsewhere is therefore decided once the window manager has had time to answer.
    QTimer::singleShot(focusSettleTime, this, [this] { settleResignation(0); });
}

void PanelController::settleResignation(int round) {
    if (!m_panel || !m_panel->isVisible() || m_panel->isActiveWindow())
        return;
    // Not activated since it was shown: the loss is an earlier showing's, reported late, and the
    // activation this showing asked for is still on its way (a busy machine or window manager).
    // Wait for it a while longer; a window manager that never answers leaves the rule as it was.
    if (!m_activatedSinceShow && round < activationWaitRounds) {
        QTimer::singleShot(focusSettleTime, this, [this, round] { settleResignation(round + 1); });
        return;
    }
    hide();
}

bool PanelController::panelHasFocus() const {
    if (!m_panel || !m_panel->isVisible() || !m_panel->isActiveWindow())
        return false;
    // Qt takes a loss of focus as final only a moment after the X server reports it (see
    // panelResignedActive); the window the desktop has in front tells at once.
    if (m_workspace) {
        const std::optional<RunningApplication> front = m_workspace->frontmostApplication();
        if (front && front->window != m_panel->winId())
            return false;
    }
    return true;
}

void PanelController::toggle() {
    if (panelHasFocus())
        hide();
    else
        show();
}

PanelView* PanelController::makeRootView() {
    QPointer<PanelController> self(this);
    return new PanelView(m_viewModel, m_thumbnailProvider, [self](const ClipboardItem& item) {
        if (self)
            self->commitClicked(item);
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
    return PanelGeometry::within(available, size, size, placementLift).topLeft();
}

void PanelController::position(FloatingPanel* panel) {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        panel->resize(m_wantedSize.expandedTo(panel->minimumSizeHint()));
        return;
    }
    // Held to the screen it shows on at every showing; the size the user gave is kept for a
    // larger one.
    const QRect frame = PanelGeometry::within(screen->availableGeometry(), m_wantedSize,
                                              panel->minimumSizeHint().expandedTo(panel->minimumSize()),
                                              placementLift);
    panel->resize(frame.size());
    panel->move(frame.topLeft());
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
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    switch (*keyCode) {
    case returnKey:
    case keypadEnterKey:
        commitHighlighted();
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
    case pageDownKey:
        moveHighlightTo(m_viewModel->selectedIndex() + visibleRowCount());
        return true;
    case pageUpKey:
        moveHighlightTo(m_viewModel->selectedIndex() - visibleRowCount());
        return true;
    // Without Control, Home and End move the search field's cursor, Delete deletes there and a
    // comma is typed.
    case homeKey:
        if (!control)
            return false;
        moveHighlightTo(0);
        return true;
    case endKey:
        if (!control)
            return false;
        moveHighlightTo(m_viewModel->items().size() - 1);
        return true;
    case forwardDeleteKey:
        if (!event->modifiers().testFlag(Qt::ShiftModifier))
            return false;
        removeHighlighted();
        return true;
    case commaKey:
        if (!control)
            return false;
        openSettings();
        return true;
    default:
        return false;
    }
}

void PanelController::moveHighlightTo(qint64 row) {
    const qint64 count = m_viewModel->items().size();
    if (count == 0)
        return;
    // A page moves as far as the list goes, never round to its other end.
    m_viewModel->setSelectedIndex(std::clamp<qint64>(row, 0, count - 1));
}

qint64 PanelController::visibleRowCount() const {
    PanelView* view = panelView();
    if (!view)
        return 1;
    const HistoryListView* list = view->listView();
    const int rowHeight = list->sizeHintForRow(0) + HistoryListView::rowSpacing;
    if (rowHeight <= 0)
        return 1;
    return std::max(1, list->viewport()->height() / rowHeight);
}

void PanelController::removeHighlighted() {
    const std::optional<ClipboardItem> item = m_viewModel->selectedItem();
    if (!item)
        return;
    m_removing.insert(item->id);
    m_viewModel->setWithheld(m_removing);
    m_viewModel->removeItem(item->id);
    if (onRemove)
        onRemove(*item);
}

void PanelController::openSettings() {
    hide();
    if (onOpenSettings)
        onOpenSettings();
}
