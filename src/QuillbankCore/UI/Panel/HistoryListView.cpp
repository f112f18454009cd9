#include "HistoryListView.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QScrollBar>

HistoryListView::HistoryListView(QWidget* parent)
    : QListView(parent) {
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The panel scrolls to its highlight itself, with its own animation.
    setAutoScroll(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The search field keeps the keyboard focus; the list only shows and takes clicks.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setMouseTracking(false);
    // QListView puts its spacing around every row: half the gap on each side of a row, the rest
    // of the padding as margins of the visible area.
    setSpacing(rowSpacing / 2);
    const int margin = padding - rowSpacing / 2;
    setViewportMargins(margin, margin, margin, margin);
}

void HistoryListView::scrollToCenterAnimated(const QModelIndex& index) {
    if (!index.isValid())
        return;
    QScrollBar* bar = verticalScrollBar();
    if (m_animation)
        m_animation->stop();
    // Let the list work out where the row would be centred, then go there gradually.
    const int from = bar->value();
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    const int to = bar->value();
    bar->setValue(from);
    if (from == to)
        return;
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(scrollDurationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(from);
    animation->setEndValue(to);
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HistoryListView::scrollToTopNow() {
    if (m_animation) {
        m_animation->stop();
        m_animation = nullptr;
    }
    scrollToTop();
}

void HistoryListView::setHighlightedRow(int row) {
    QItemSelectionModel* selection = selectionModel();
    if (!selection)
        return;
    const QModelIndex index = model() ? model()->index(row, 0) : QModelIndex();
    if (!index.isValid()) {
        selection->clear();
        return;
    }
    if (selection->currentIndex() == index && selection->isSelected(index))
        return;
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

QItemSelectionModel::SelectionFlags HistoryListView::selectionCommand(const QModelIndex&,
                                                                      const QEvent*) const {
    return QItemSelectionModel::NoUpdate;
}
