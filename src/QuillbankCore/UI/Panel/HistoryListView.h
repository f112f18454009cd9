#pragma once

#include <QListView>
#include <QPointer>
#include <QPropertyAnimation>

// The panel's list of rows: rows of one height, of which only the visible ones are painted, 8
// points of padding around them and 2 between them, and the two scrolls of the panel: a row
// brought to the middle with a short animation, and a jump to the top.
class HistoryListView final : public QListView {
    Q_OBJECT

public:
    static constexpr int padding = 8;
    static constexpr int rowSpacing = 2;
    static constexpr int scrollDurationMs = 80;

    explicit HistoryListView(QWidget* parent = nullptr);

    // Scrolls, animated, until the row's vertical centre is in the middle of the visible area, as
    // far as the list can scroll.
    void scrollToCenterAnimated(const QModelIndex& index);
    // Scrolls at once so that the first row's top is at the top; stops a running animation.
    void scrollToTopNow();

    // Makes the row the list's current and only selected one, which is how assistive technologies
    // learn which row is highlighted; a row outside the list clears both. The user's clicks never
    // select: the highlight is the panel's.
    void setHighlightedRow(int row);

    // The animation of the last scrollToCenterAnimated(), while it runs.
    QPropertyAnimation* scrollAnimation() const { return m_animation; }

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    QPointer<QPropertyAnimation> m_animation;
};
