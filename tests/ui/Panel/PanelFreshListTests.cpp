// The list the user acts on right after a copy: a copy announced before the showing reaches the
// store only later (its owner answers late, another process holds the database), and the list
// read for the showing may come late. Return and a click on the highlight wait for that list and
// act on its first row; the empty state is shown only once a read has found nothing.
#include "BusyStoreQueue.h"
#include "PanelUiFixture.h"

#include <QLabel>

namespace {

class PanelFreshList : public PanelUiTest {
protected:
    PanelFreshList() {
        // The clipboard monitor's catch-up, which the test ends when the copy is in the store.
        controller.onWillShow = [this](std::function<void()> caughtUp) {
            m_caughtUp = std::move(caughtUp);
        };
    }

    // The copy announced before the showing reaches the store, and the monitor says so.
    void copyArrives(const QString& text) {
        store.addText(text);
        const std::function<void()> caughtUp = std::exchange(m_caughtUp, {});
        ASSERT_TRUE(caughtUp) << "no catch-up asked for";
        caughtUp();
    }

    void click(int row) {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(row));
    }

    QString firstTitle() const { return model()->items().value(0).textContent.value_or(""); }

    std::function<void()> m_caughtUp;
};

} // namespace

TEST_F(PanelFreshList, ACommitBeforeTheCopyIsInWaitsForItAndTakesIt) {
    struct Case {
        const char* what;
        std::function<void()> commit;
    };
    const std::vector<Case> cases = {
        {"Return", [this] { key(Qt::Key_Return); }},
        {"keypad Enter", [this] { key(Qt::Key_Enter, Qt::KeypadModifier); }},
        {"a click on the highlighted row", [this] { click(0); }},
    };
    store.addText("older");
    store.addText("newest before the copy");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const QString fresh = QString("fresh copy %1").arg(i);
        ASSERT_NO_FATAL_FAILURE(showPanel());
        const QString before = firstTitle();
        ASSERT_EQ(model()->selectedIndex(), 0);

        cases[i].commit();
        EXPECT_TRUE(committed.empty()) << "committed " << committed.back().textContent->toStdString()
                                       << " before the copy was in";
        EXPECT_TRUE(controller.panel()->isVisible());

        ASSERT_NO_FATAL_FAILURE(copyArrives(fresh));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !committed.empty(); }, busyMachineWaitMs));
        EXPECT_EQ(committed.back().textContent, fresh) << "the entry before was " << before.toStdString();
        EXPECT_FALSE(panelVisibleAtCommit.back());
        committed.clear();
        panelVisibleAtCommit.clear();
    }
}

TEST_F(PanelFreshList, WhatTheUserChoseIsNotRedirectedToTheCopy) {
    store.addText("older");
    store.addText("newest before the copy");

    // A click on another row commits that entry at once.
    ASSERT_NO_FATAL_FAILURE(showPanel());
    click(1);
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_EQ(committed[0].textContent, "older");
    ASSERT_NO_FATAL_FAILURE(copyArrives("fresh copy 0"));

    // Moved onto a row, Return commits it at once.
    ASSERT_NO_FATAL_FAILURE(showPanel());
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_EQ(committed.size(), 2u);
    EXPECT_EQ(committed[1].textContent, "newest before the copy");
    ASSERT_NO_FATAL_FAILURE(copyArrives("fresh copy 1"));

    // Escape after Return: nothing is committed when the copy comes.
    ASSERT_NO_FATAL_FAILURE(showPanel());
    key(Qt::Key_Return);
    key(Qt::Key_Escape);
    EXPECT_FALSE(controller.panel()->isVisible());
    ASSERT_NO_FATAL_FAILURE(copyArrives("fresh copy 2"));
    QCoreApplication::processEvents();
    EXPECT_EQ(committed.size(), 2u);
}

TEST_F(PanelFreshList, TheHighlightMovesToTheCopyWhenItArrivesUnlessTheUserMoved) {
    store.addText("older");
    store.addText("newest before the copy");
    ASSERT_NO_FATAL_FAILURE(showPanel());
    ASSERT_NO_FATAL_FAILURE(copyArrives("fresh copy 0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstTitle() == "fresh copy 0"; }, busyMachineWaitMs));
    EXPECT_EQ(model()->selectedIndex(), 0);
    EXPECT_EQ(list()->selectionModel()->currentIndex().row(), 0);

    controller.hide();
    ASSERT_NO_FATAL_FAILURE(showPanel());
    key(Qt::Key_Down);
    ASSERT_NO_FATAL_FAILURE(copyArrives("fresh copy 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstTitle() == "fresh copy 1"; }, busyMachineWaitMs));
    EXPECT_EQ(model()->selectedItem()->textContent, "newest before the copy");
}

// A list read at an earlier showing, empty then, says nothing about the history now: while this
// showing's read waits behind a copy that waits for the database, or while a copy announced
// before the showing is on its way, no "Nothing here yet".
TEST_F(PanelFreshList, NothingHereYetOnlyOnceAReadHasFoundTheHistoryEmpty) {
    controller.onWillShow = [](const std::function<void()>& caughtUp) { caughtUp(); };
    ASSERT_NO_FATAL_FAILURE(showPanel());
    ASSERT_FALSE(view()->showsList()) << "an empty history read as such shows the empty state";
    controller.hide();

    const QString waiting = store.addText("copied while the panel was hidden").id;
    {
        BusyStoreQueue busy(*store.temp.store, waiting);
        controller.show();
        ASSERT_TRUE(model()->isReading());
        EXPECT_TRUE(view()->showsList()) << "the empty state over an unread history";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return model()->items().size() == 1; }, busyMachineWaitMs));
    EXPECT_TRUE(view()->showsList());
    controller.hide();

    // A copy on its way to an empty history.
    store.temp.store->removeAll();
    controller.onWillShow = [this](std::function<void()> caughtUp) {
        m_caughtUp = std::move(caughtUp);
    };
    ASSERT_NO_FATAL_FAILURE(showPanel());
    ASSERT_TRUE(model()->items().isEmpty());
    EXPECT_TRUE(view()->showsList()) << "the empty state while a copy is on its way";
    ASSERT_NO_FATAL_FAILURE(copyArrives("the copy"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstTitle() == "the copy"; }, busyMachineWaitMs));
    EXPECT_TRUE(view()->showsList());
}
