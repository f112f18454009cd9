// What the panel tells assistive technologies about its highlight (the events they hear are
// checked through the accessibility bus), and the keys that move it by pages, remove its entry and
// open the settings, and the wait of a dead key.
#include "PanelUiFixture.h"

#include "App/HistoryEraser.h"
#include "Capture/ClipStoreQueue.h"

#include <QAccessible>
#include <QInputMethodEvent>

namespace {

class PanelHighlight : public PanelUiTest {
protected:
    // The compose table keeps a dead key's press to itself; only its release reaches the field.
    void releaseDeadKey(Qt::Key deadKey) {
        QKeyEvent release(QEvent::KeyRelease, deadKey, Qt::NoModifier);
        QCoreApplication::sendEvent(searchField(), &release);
    }

    // `count` entries, "entry 0" newest.
    void fill(int count) {
        for (int i = count - 1; i >= 0; --i)
            store.addText(QStringLiteral("entry %1").arg(i));
    }

    // The list's current and selected rows, as assistive technologies read them.
    int currentRow() const { return list()->selectionModel()->currentIndex().row(); }
    QList<int> selectedRows() const {
        QList<int> rows;
        for (const QModelIndex& index : list()->selectionModel()->selectedIndexes())
            rows << index.row();
        return rows;
    }
    QString shownTitle(int row) const { return model()->items().at(row).textContent.value_or(""); }

    int visiblePage() const {
        return list()->viewport()->height() /
               (list()->sizeHintForRow(0) + HistoryListView::rowSpacing);
    }
};

TEST_F(PanelHighlight, TheHighlightIsTheListsCurrentAndSelectedRow) {
    fill(4);
    ASSERT_NO_FATAL_FAILURE(showPanel());
    EXPECT_EQ(currentRow(), 0);
    EXPECT_EQ(selectedRows(), QList<int>{0});

    struct Step {
        const char* what;
        std::function<void()> act;
        int row;
    };
    const std::vector<Step> steps = {
        {"Down", [&] { key(Qt::Key_Down); }, 1},
        {"Down again", [&] { key(Qt::Key_Down); }, 2},
        {"Up", [&] { key(Qt::Key_Up); }, 1},
        {"Ctrl+End", [&] { key(Qt::Key_End, Qt::ControlModifier); }, 3},
        {"a query", [&] { type("entry 2"); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(currentRow(), step.row);
        EXPECT_EQ(selectedRows(), QList<int>{step.row});
    }
    // The keys were the panel's; the keyboard stays in the search field.
    EXPECT_TRUE(searchField()->hasFocus());
    EXPECT_EQ(searchField()->text(), "entry 2");
}

TEST_F(PanelHighlight, PageKeysMoveByAVisiblePageAndStopAtTheEnds) {
    fill(60);
    ASSERT_NO_FATAL_FAILURE(showPanel());
    const int page = visiblePage();
    ASSERT_GT(page, 1);
    ASSERT_LT(page * 2, 60);

    const std::vector<std::tuple<const char*, Qt::Key, Qt::KeyboardModifiers, int>> steps = {
        {"PageDown", Qt::Key_PageDown, Qt::NoModifier, page},
        {"PageDown", Qt::Key_PageDown, Qt::NoModifier, 2 * page},
        {"PageUp", Qt::Key_PageUp, Qt::NoModifier, page},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, 59},
        // At the last row a page goes nowhere, and never round to the top.
        {"PageDown at the end", Qt::Key_PageDown, Qt::NoModifier, 59},
        {"PageUp", Qt::Key_PageUp, Qt::NoModifier, 59 - page},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 0},
        {"PageUp at the top", Qt::Key_PageUp, Qt::NoModifier, 0},
    };
    for (const auto& [what, pressed, modifiers, row] : steps) {
        key(pressed, modifiers);
        EXPECT_EQ(model()->selectedIndex(), row) << what;
    }
    // The highlighted row is on screen.
    key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list()->scrollAnimation(); }));
    EXPECT_TRUE(list()->viewport()->rect().contains(
        list()->visualRect(model()->index(59)).center()));
}

TEST_F(PanelHighlight, HomeEndDeleteAndCommaWithoutTheirModifiersBelongToTheField) {
    fill(3);
    int settingsOpened = 0;
    controller.onOpenSettings = [&] { ++settingsOpened; };
    ASSERT_NO_FATAL_FAILURE(showPanel());
    type("entry");
    key(Qt::Key_Home);
    EXPECT_EQ(searchField()->cursorPosition(), 0);
    key(Qt::Key_Delete);
    EXPECT_EQ(searchField()->text(), "ntry");
    key(Qt::Key_End);
    EXPECT_EQ(searchField()->cursorPosition(), 4);
    key(Qt::Key_Comma);
    EXPECT_EQ(searchField()->text(), "ntry,");
    EXPECT_EQ(model()->selectedIndex(), 0);
    EXPECT_EQ(settingsOpened, 0);
    EXPECT_TRUE(controller.panel()->isVisible());
}

TEST_F(PanelHighlight, ControlCommaHidesThePanelThenOpensTheSettings) {
    fill(2);
    std::vector<bool> visibleAtOpening;
    controller.onOpenSettings = [&] { visibleAtOpening.push_back(controller.panel()->isVisible()); };
    ASSERT_NO_FATAL_FAILURE(showPanel());
    key(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(visibleAtOpening, std::vector<bool>{false});
    EXPECT_EQ(searchField()->text(), "");
    EXPECT_TRUE(committed.empty());
}

TEST_F(PanelHighlight, ShiftDeleteRemovesTheHighlightedEntryAndKeepsTheHighlightInPlace) {
    fill(4);
    HistoryEraser eraser(store.temp.store, std::make_shared<ClipStoreQueue>(store.temp.store));
    std::vector<QString> finished;
    controller.onRemove = [&](const ClipboardItem& item) {
        eraser.remove(item.id, [&, id = item.id](bool removed) {
            EXPECT_TRUE(removed);
            finished.push_back(id);
            controller.removalFinished(id);
        });
    };
    ASSERT_NO_FATAL_FAILURE(showPanel());

    const std::vector<std::tuple<const char*, std::function<void()>, QStringList, int>> steps = {
        {"the second row", [&] { key(Qt::Key_Down); }, {"entry 0", "entry 2", "entry 3"}, 1},
        {"the last row", [&] { key(Qt::Key_End, Qt::ControlModifier); }, {"entry 0", "entry 2"}, 1},
    };
    for (const auto& [what, moveThere, left, row] : steps) {
        SCOPED_TRACE(what);
        moveThere();
        key(Qt::Key_Delete, Qt::ShiftModifier);
        QStringList shown;
        for (int i = 0; i < model()->rowCount(); ++i)
            shown << shownTitle(i);
        EXPECT_EQ(shown, left);
        EXPECT_EQ(model()->selectedIndex(), row);
        EXPECT_EQ(currentRow(), row);
        EXPECT_EQ(selectedRows(), QList<int>{row});
    }
    EXPECT_TRUE(controller.panel()->isVisible());
    EXPECT_EQ(searchField()->text(), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }));
    EXPECT_EQ(store.temp.store->count(), 2);

    // Down to an empty list: nothing more to remove, and nothing happens.
    key(Qt::Key_Delete, Qt::ShiftModifier);
    key(Qt::Key_Delete, Qt::ShiftModifier);
    key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_FALSE(view()->showsList());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 4; }));
    EXPECT_EQ(store.temp.store->count(), 0);
}

// A show while the store is still removing an entry reads it back from the store, and still does
// not list it; once the store is done, the list is the store's again.
TEST_F(PanelHighlight, AnEntryWhoseRemovalIsUnderWayStaysOutOfTheList) {
    fill(3);
    std::vector<ClipboardItem> removing;
    controller.onRemove = [&](const ClipboardItem& item) { removing.push_back(item); };
    ASSERT_NO_FATAL_FAILURE(showPanel());
    key(Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_EQ(removing.size(), 1u);
    controller.hide();

    ASSERT_NO_FATAL_FAILURE(showPanel());
    EXPECT_EQ(model()->rowCount(), 2);
    EXPECT_EQ(shownTitle(0), "entry 1");
    EXPECT_EQ(store.temp.store->count(), 3);

    // Here the store failed to remove it: the entry is there for the next show.
    controller.removalFinished(removing[0].id);
    controller.hide();
    ASSERT_NO_FATAL_FAILURE(showPanel());
    EXPECT_EQ(model()->rowCount(), 3);
}

TEST_F(PanelHighlight, AfterADeadKeyTheNextKeyIsTheCompositionsEvenReturn) {
    fill(2);
    ASSERT_NO_FATAL_FAILURE(showPanel());
    releaseDeadKey(Qt::Key_Dead_Acute);
    ASSERT_TRUE(view()->hasMarkedText());

    key(Qt::Key_Return);
    EXPECT_TRUE(committed.empty());
    EXPECT_TRUE(controller.panel()->isVisible());

    // That key ended the composition: the next Return is the panel's.
    key(Qt::Key_Return);
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_EQ(committed[0].textContent, "entry 0");
}

TEST_F(PanelHighlight, ACharacterComposedAfterADeadKeyEndsItsWait) {
    fill(2);
    ASSERT_NO_FATAL_FAILURE(showPanel());
    releaseDeadKey(Qt::Key_Dead_Acute);
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("é"));
    QCoreApplication::sendEvent(searchField(), &composed);
    EXPECT_FALSE(view()->hasMarkedText());
    EXPECT_EQ(searchField()->text(), "é");
    // Shift on its way to a capital does not end the wait.
    releaseDeadKey(Qt::Key_Dead_Grave);
    QTest::keyPress(controller.panel()->windowHandle(), Qt::Key_Shift);
    EXPECT_TRUE(view()->hasMarkedText());
}

} // namespace
