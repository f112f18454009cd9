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
    auto* layout = new QVBoxLayout(this);
    // Room for the border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    resize(initialWidth, initialHeight);
}

FloatingPanel::~FloatingPanel() {
    if (m_watchingEdges)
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
        if (!m_watchingEdges) {
            // The content covers the edges, so their presses are caught before it sees them.
            qApp->installEventFilter(this);
            m_watchingEdges = true;
        }
        break;
    case QEvent::Hide:
        if (m_watchingEdges) {
            qApp->removeEventFilter(this);
            m_watchingEdges = false;
        }
        m_dragOffset.reset();
        break;
    case QEvent::WindowDeactivate:
        emit resignedActive();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool FloatingPanel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != this)
        return false;
    return handleEdgeEvent(target, event);
}

bool FloatingPanel::handleEdgeEvent(QWidget* target, QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint position = target->mapTo(this, mouse->position().toPoint());
    const Qt::Edges edges = edgesAt(position);
    if (event->type() == QEvent::MouseMove) {
        if (mouse->buttons() != Qt::NoButton)
            return false;
        QWindow* window = windowHandle();
        if (!window)
            return false;
        if (edges) {
            window->setCursor(cursorForEdges(edges));
            m_edgeCursor = true;
        } else if (m_edgeCursor) {
            window->setCursor(target->cursor());
            m_edgeCursor = false;
        }
        return false;
    }
    if (mouse->button() != Qt::LeftButton || !edges)
        return false;
    if (QWindow* window = windowHandle())
        window->startSystemResize(edges);
    return true;
}

void FloatingPanel::mousePressEvent(QMouseEvent* event) {
    // A press that no control took lands on the background, which moves the window.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    QWindow* window = windowHandle();
    if (!window || !window->startSystemMove())
        m_dragOffset = event->globalPosition().toPoint() - pos();
    event->accept();
}

void FloatingPanel::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragOffset && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *m_dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent* event) {
    m_dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}

void FloatingPanel::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Without a frame of the window manager's, a thin line sets the panel off from a window
    // of the same colour behind it.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
