// The panel's content: search row, empty state or list, clicks, scrolling, focus, accessible
// names, and that only the visible rows are painted.
#include "PanelUiFixture.h"

#include "UI/Panel/ItemRowView.h"

#include <QAccessible>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollBar>

namespace {

class PanelViewTest : public PanelUiTest {
protected:
    void fill(int count) {
        for (int i = count - 1; i >= 0; --i)
            store.addText(QStringLiteral("entry %1").arg(i));
    }

    void click(int row, QPoint offset = {}) {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(row) + offset);
    }

    void waitForScrollToSettle() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list()->scrollAnimation(); }));
    }

    QScrollBar* scrollBar() const { return list()->verticalScrollBar(); }
};

TEST_F(PanelViewTest, AClickCommitsTheClickedRowNotTheHighlightedOne) {
    fill(3);
    ASSERT_NO_FATAL_FAILURE(showPanel());
    ASSERT_EQ(model()->selectedIndex(), 0);

    click(2);

    ASSERT_EQ(committed.size(), 1u);
    EXPECT_EQ(committed[0].textContent, "entry 2");
    EXPECT_FALSE(panelVisibleAtCommit[0]);
    EXPECT_EQ(model()->selectedIndex(), 0);
}

TEST_F(PanelViewTest, TheWholeWidthOfARowTakesTheClick) {
    fill(2);
    ASSERT_NO_FATAL_FAILURE(showPanel());
    const QRect row = list()->visualRect(model()->index(1));
    // Far to the right of the short title.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                      QPoint(list()->viewport()->width() - 12, row.center().y()));
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_EQ(committed[0].textContent, "entry 1");
}

TEST_F(PanelViewTest, EmptyHistoryAndNoMatchShowTheEmptyState) {
    ASSERT_NO_FATAL_FAILURE(showPanel());
    EXPECT_FALSE(view()->showsList());
    EXPECT_TRUE(view()->emptyState()->isVisible());
    QStringList texts;
    for (QLabel* label : view()->emptyState()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(LocalizationManager::shared().string("panel.empty")));

    controller.hide();
    fill(40);
    ASSERT_NO_FATAL_FAILURE(showPanel());
    EXPECT_TRUE(view()->showsList());
    scrollBar()->setValue(scrollBar()->maximum());

    QTest::keyClicks(searchField(), "q");
    EXPECT_FALSE(view()->showsList());
    QTest::keyClick(searchField(), Qt::Key_Backspace);
    EXPECT_TRUE(view()->showsList());
    EXPECT_EQ(scrollBar()->value(), 0);
}

// Whatever had the keyboard inside the panel when it was last active, the field has it once the
// panel is active again: typing always filters.
TEST_F(PanelViewTest, ThePanelActivatedAgainGivesTheKeyboardToTheField) {
    fill(3);
    ASSERT_NO_FATAL_FAILURE(showPanel());
    controller.panel()->setFocus(Qt::OtherFocusReason);
    ASSERT_FALSE(searchField()->hasFocus());
    desktop.show();
    desktop.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&desktop, busyMachineWaitMs));
    controller.panel()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.panel(), busyMachineWaitMs));
    EXPECT_TRUE(searchField()->hasFocus()) << describe(QApplication::focusWidget());
    type("b");
    EXPECT_EQ(searchField()->text(), "b");
}

TEST_F(PanelViewTest, ANewHighlightScrollsItsRowToTheMiddleWithAShortAnimation) {
    fill(100);
    ASSERT_NO_FATAL_FAILURE(showPanel());
    ASSERT_EQ(scrollBar()->value(), 0);

    // Up from the first row wraps to the last: the list goes to its end.
    key(Qt::Key_Up);
    ASSERT_NE(list()->scrollAnimation(), nullptr);
    EXPECT_EQ(list()->scrollAnimation()->duration(), 80);
    ASSERT_NO_FATAL_FAILURE(waitForScrollToSettle());
    EXPECT_EQ(scrollBar()->value(), scrollBar()->maximum());

    // A row in the middle of the list comes to the middle of the view.
    for (int i = 0; i < 49; ++i)
        model()->moveSelection(-1);
    ASSERT_NO_FATAL_FAILURE(waitForScrollToSettle());
    const QRect row = list()->visualRect(model()->index(50));
    EXPECT_NEAR(row.center().y(), list()->viewport()->height() / 2, row.height() / 2 + 1);
}

TEST_F(PanelViewTest, ANewQueryScrollsToTheTopAtOnce) {
    fill(100);
    ASSERT_NO_FATAL_FAILURE(showPanel());
    model()->moveSelection(60);
    ASSERT_NO_FATAL_FAILURE(waitForScrollToSettle());
    ASSERT_GT(scrollBar()->value(), 0);

    QTest::keyClicks(searchField(), "1");

    EXPECT_EQ(list()->scrollAnimation(), nullptr);
    EXPECT_EQ(scrollBar()->value(), 0);
    EXPECT_EQ(model()->selectedIndex(), 0);
}

TEST_F(PanelViewTest, TheSearchFieldHasTheFocusWhenThePanelAppears) {
    fill(2);
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.panel()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return searchField()->hasFocus(); }));
    type("e");
    EXPECT_EQ(searchField()->text(), "e");
}

TEST_F(PanelViewTest, ControlsAreNamedByTheirTexts) {
    const ClipboardItem item = store.addText("  first line\nsecond");
    ASSERT_NO_FATAL_FAILURE(showPanel());
    const QString placeholder = LocalizationManager::shared().string("panel.search.placeholder");
    EXPECT_EQ(searchField()->placeholderText(), placeholder);
    EXPECT_EQ(searchField()->accessibleName(), placeholder);

    QAccessibleInterface* listInterface = QAccessible::queryAccessibleInterface(list());
    ASSERT_NE(listInterface, nullptr);
    ASSERT_GE(listInterface->childCount(), 1);
    // The title, then the kind and the age the row shows under it.
    EXPECT_TRUE(listInterface->child(0)->text(QAccessible::Name).startsWith("first line, Text, "))
        << listInterface->child(0)->text(QAccessible::Name).toStdString();
    EXPECT_EQ(listInterface->text(QAccessible::Name), "Clipboard history");
    EXPECT_EQ(controller.panel()->accessibleName(), "Quillbank");

    LocalizationManager::shared().setLanguage(AppLanguage::portuguese);
    const QString portuguese = LocalizationManager::shared().string("panel.search.placeholder");
    EXPECT_NE(portuguese, placeholder);
    EXPECT_EQ(searchField()->placeholderText(), portuguese);
    EXPECT_EQ(searchField()->accessibleName(), portuguese);
}

TEST_F(PanelViewTest, TheEmptyStateIsNamedByItsText) {
    ASSERT_NO_FATAL_FAILURE(showPanel());
    const QString empty = LocalizationManager::shared().string("panel.empty");
    QStringList names;
    for (QLabel* label : view()->emptyState()->findChildren<QLabel*>())
        names << label->accessibleName();
    EXPECT_TRUE(names.contains(empty));
}

// Forwards to the real row view and counts the rows it is asked to paint.
class CountingDelegate final : public QStyledItemDelegate {
public:
    explicit CountingDelegate(ItemRowView* rows)
        : m_rows(rows) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        ++painted;
        m_rows->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++measured;
        return m_rows->sizeHint(option, index);
    }
    mutable int painted = 0;
    mutable int measured = 0;

private:
    ItemRowView* m_rows;
};

TEST_F(PanelViewTest, OnlyTheVisibleRowsArePainted) {
    fill(500);
    ASSERT_NO_FATAL_FAILURE(showPanel());
    CountingDelegate counting(view()->rowView());
    list()->setItemDelegate(&counting);
    list()->doItemsLayout();

    list()->viewport()->repaint();
    const int visible =
        list()->viewport()->height() / list()->visualRect(model()->index(0)).height();
    EXPECT_GT(counting.painted, 0);
    EXPECT_LE(counting.painted, visible + 2);
    EXPECT_LE(counting.measured, 5);
    list()->setItemDelegate(view()->rowView());
}

} // namespace
