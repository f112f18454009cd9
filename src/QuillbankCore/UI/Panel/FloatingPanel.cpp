#include "FloatingPanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

namespace {

Qt::CursorShape cursorForEdges(Qt::Edges edges) {
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

} // namespace

FloatingPanel::FloatingPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    // No title bar shows it, but the window list and screen readers name the window by it.
    setWindowTitle(QStringLiteral("Quillbank"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    // Room for the border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    resize(initialWidth, initialHeight);
}

FloatingPanel::~FloatingPanel() {
    if (m_watchingMouse)
        qApp->removeEventFilter(this);
}

void FloatingPanel::setContentView(QWidget* view) {
    if (m_contentView) {
        layout()->removeWidget(m_contentView);
        m_contentView->hide();
        // It may be the sender of the event being handled.
        m_contentView->deleteLater();
    }
    m_contentView = view;
    if (view)
        layout()->addWidget(view);
}

Qt::Edges FloatingPanel::edgesAt(const QPoint& position) const {
    Qt::Edges edges;
    if (position.x() < resizeBorder)
        edges |= Qt::LeftEdge;
    if (position.x() >= width() - resizeBorder)
        edges |= Qt::RightEdge;
    if (position.y() < resizeBorder)
        edges |= Qt::TopEdge;
    if (position.y() >= height() - resizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

bool FloatingPanel::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
        if (!m_watchingMouse) {
            // The content covers the edges, so their presses are caught before it sees them, and
            // so are the moves of a drag, whichever control has the pointer.
            qApp->installEventFilter(this);
            m_watchingMouse = true;
        }
        break;
    case QEvent::Hide:
        if (m_watchingMouse) {
            qApp->removeEventFilter(this);
            m_watchingMouse = false;
        }
        m_drag.reset();
        break;
    case QEvent::WindowDeactivate:
        emit resignedActive();
        break;
    case QEvent::WindowActivate:
        emit becameActive();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool FloatingPanel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonRelease)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != this)
        return false;
    return handleMouseEvent(target, static_cast<QMouseEvent*>(event));
}

bool FloatingPanel::handleMouseEvent(QWidget* target, QMouseEvent* event) {
    // The window is moved and resized here rather than by the window manager: a move or resize
    // handed to it while the toolkit holds the pointer is refused by some window managers.
    if (m_drag) {
        if (event->type() == QEvent::MouseMove)
            continueDrag(event->globalPosition().toPoint());
        else if (event->type() == QEvent::MouseButtonRelease && event->button() == Qt::LeftButton)
            m_drag.reset();
        return true;
    }
    const Qt::Edges edges = edgesAt(target->mapTo(this, event->position().toPoint()));
    if (event->type() == QEvent::MouseMove) {
        if (event->buttons() == Qt::NoButton)
            showEdgeCursor(target, edges);
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress || event->button() != Qt::LeftButton || !edges)
        return false;
    m_drag = Drag{edges, event->globalPosition().toPoint(), geometry()};
    return true;
}

void FloatingPanel::showEdgeCursor(QWidget* target, Qt::Edges edges) {
    QWindow* window = windowHandle();
    if (!window)
        return;
    if (edges) {
        window->setCursor(cursorForEdges(edges));
        m_edgeCursor = true;
    } else if (m_edgeCursor) {
        window->setCursor(target->cursor());
        m_edgeCursor = false;
    }
}

void FloatingPanel::continueDrag(const QPoint& globalPosition) {
    const QPoint delta = globalPosition - m_drag->pressedAt;
    const QRect start = m_drag->startGeometry;
    if (!m_drag->edges) {
        move(start.topLeft() + delta);
        return;
    }
    // The edges that are not dragged stay where they are; the window keeps its minimum size.
    const QSize minimum = minimumSize().expandedTo(minimumSizeHint());
    QRect next = start;
    if (m_drag->edges & Qt::LeftEdge)
        next.setLeft(qMin(start.left() + delta.x(), start.right() + 1 - minimum.width()));
    if (m_drag->edges & Qt::RightEdge)
        next.setRight(qMax(start.right() + delta.x(), start.left() + minimum.width() - 1));
    if (m_drag->edges & Qt::TopEdge)
        next.setTop(qMin(start.top() + delta.y(), start.bottom() + 1 - minimum.height()));
    if (m_drag->edges & Qt::BottomEdge)
        next.setBottom(qMax(start.bottom() + delta.y(), start.top() + minimum.height() - 1));
    setGeometry(next);
}

void FloatingPanel::mousePressEvent(QMouseEvent* event) {
    // A press that no control took lands on the background, which moves the window.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_drag = Drag{Qt::Edges(), event->globalPosition().toPoint(), geometry()};
    event->accept();
}

void FloatingPanel::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Without a frame of the window manager's, a thin line sets the panel off from a window
    // of the same colour behind it.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
