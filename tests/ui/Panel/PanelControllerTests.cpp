// The controller's showing and hiding: the order of a show, the window kept and reused, its
// placement, and hiding when another window becomes active.
#include "PanelUiFixture.h"

#include <QElapsedTimer>
#include <QPixmapCache>

#include <QScreen>

namespace {

struct PlacementCase {
    const char* name;
    QRect available;
    QSize size;
    QPoint origin;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, CentresHorizontallyAndFortyPointsAboveTheMiddle) {
    EXPECT_EQ(PanelController::placement(GetParam().available, GetParam().size), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(
    PanelController, Placement,
    testing::Values(
        // y = 437.5 - 220 - 40 = 177.5, rounded.
        PlacementCase{"InitialSize", QRect(0, 0, 1440, 875), QSize(520, 440), QPoint(460, 178)},
        PlacementCase{"UserSize", QRect(0, 0, 1440, 875), QSize(600, 500), QPoint(420, 148)},
        PlacementCase{"SecondScreenBelowAPanelBar", QRect(1920, 32, 1280, 992), QSize(520, 440),
                      QPoint(2300, 268)},
        // Not out of the area's top-left corner, where the search field is.
        PlacementCase{"LargerThanTheArea", QRect(0, 0, 400, 300), QSize(520, 440),
                      QPoint(0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelUiTest, ShowRunsItsStepsInOrder) {
    store.addText("old");
    const RunningApplication editor{42, QStringLiteral("Editor")};
    workspace->frontmost = editor;
    model()->setQuery("no such text");
    std::optional<RunningApplication> previousAtWillShow;
    controller.onWillShow = [&](const std::function<void()>& caughtUp) {
        previousAtWillShow = controller.previousApp();
        // What the clipboard monitor would capture at this moment.
        store.addText("captured at show");
        EXPECT_EQ(model()->query(), "no such text");
        caughtUp();
    };

    ASSERT_NO_FATAL_FAILURE(showPanel());

    EXPECT_EQ(previousAtWillShow, editor);
    EXPECT_EQ(model()->query(), "");
    ASSERT_EQ(model()->items().size(), 2);
    EXPECT_EQ(model()->items()[0].textContent, "captured at show");
    EXPECT_TRUE(controller.keyMonitorInstalled());

    // A show with nothing in front forgets the application of the last one.
    controller.hide();
    controller.onWillShow = nullptr;
    workspace->frontmost.reset();
    ASSERT_NO_FATAL_FAILURE(showPanel());
    EXPECT_EQ(controller.previousApp(), std::nullopt);
}

TEST_F(PanelUiTest, ThePanelIsMadeOnceAndKeepsTheSizeTheUserGaveIt) {
    EXPECT_EQ(controller.panel(), nullptr);
    ASSERT_NO_FATAL_FAILURE(showPanel());
    FloatingPanel* panel = controller.panel();
    EXPECT_EQ(panel->size(), QSize(520, 440));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(panel->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    PanelView* firstView = controller.panelView();

    panel->resize(600, 500);
    controller.hide();
    ASSERT_NO_FATAL_FAILURE(showPanel());

    EXPECT_EQ(controller.panel(), panel);
    EXPECT_EQ(panel->size(), QSize(600, 500));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->pos(), PanelController::placement(available, QSize(600, 500)));
    // Each show has a fresh view.
    EXPECT_NE(controller.panelView(), firstView);
}

TEST_F(PanelUiTest, ASizeGivenAtStartIsShownAndAResizeIsReportedOnceHidden) {
    std::vector<QSize> reported;
    controller.onPanelResized = [&](const QSize& size) { reported.push_back(size); };
    controller.setPanelSize(QSize(610, 470));
    ASSERT_NO_FATAL_FAILURE(showPanel());
    EXPECT_EQ(controller.panel()->size(), QSize(610, 470));

    // Shown and hidden at the same size: nothing to keep.
    controller.hide();
    EXPECT_TRUE(reported.empty());

    ASSERT_NO_FATAL_FAILURE(showPanel());
    controller.panel()->resize(700, 520);
    controller.panel()->resize(720, 530);
    EXPECT_TRUE(reported.empty());
    controller.hide();
    EXPECT_EQ(reported, std::vector<QSize>{QSize(720, 530)});

    // A size smaller than the content allows is not taken.
    controller.setPanelSize(QSize(10, 10));
    EXPECT_GE(controller.panel()->width(), PanelView::minimumWidth);
    EXPECT_GE(controller.panel()->height(), PanelView::minimumHeight);
}

TEST_F(PanelUiTest, AStoredSizeLargerThanTheScreenShowsWithinItAndIsKept) {
    std::vector<QSize> reported;
    controller.onPanelResized = [&](const QSize& size) { reported.push_back(size); };
    controller.setPanelSize(QSize(16384, 16384));
    ASSERT_NO_FATAL_FAILURE(showPanel());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(controller.panel()->frameGeometry()))
        << controller.panel()->width() << "x" << controller.panel()->height();
    EXPECT_EQ(controller.panel()->size(), available.size());

    // Not resized by the user: the stored size stays for a screen that holds it.
    controller.hide();
    EXPECT_TRUE(reported.empty());
}

TEST_F(PanelUiTest, TheWindowAndTheNextContentAreBuiltAheadOfTheShow) {
    store.addText("one");
    controller.prepare();
    FloatingPanel* panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(panel->testAttribute(Qt::WA_WState_Created));
    const auto built = panel->findChildren<PanelView*>();
    ASSERT_EQ(built.size(), 1);
    EXPECT_FALSE(built[0]->isVisible());

    // The history is read ahead too: the first show has a list even when its own read is late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model()->hasReadHistory(); }, busyMachineWaitMs));
    EXPECT_EQ(model()->rowCount(), 1);
    EXPECT_FALSE(panel->isVisible());
    // Already where the show puts it, once the content is painted ahead: the show does not wait
    // for the window manager to move it.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return panel->pos() == PanelController::placement(available, panel->frameGeometry().size()); },
        busyMachineWaitMs))
        << panel->pos().x() << "," << panel->pos().y();

    ASSERT_NO_FATAL_FAILURE(showPanel());
    EXPECT_EQ(controller.panel(), panel);
    EXPECT_EQ(controller.panelView(), built[0]);
    EXPECT_EQ(model()->rowCount(), 1);

    controller.hide();
    ASSERT_NO_FATAL_FAILURE(showPanel());
    EXPECT_NE(controller.panelView(), built[0]);
}

TEST_F(PanelUiTest, QtsPixmapCacheIsLeftEmptyAfterThePaintAheadAndEachHide) {
    // Qt's pixmap cache trims itself on a timer for as long as it holds anything, waking an idle
    // program up. What the panel's painting put there (here, a stand-in) does not stay.
    const QString key = QStringLiteral("panel-test-stand-in");
    const auto putInCache = [&] {
        QPixmap pixmap(4, 4);
        pixmap.fill(Qt::red);
        QPixmapCache::insert(key, pixmap);
    };
    const auto cached = [&] {
        QPixmap pixmap;
        return QPixmapCache::find(key, &pixmap);
    };
    store.addText("one");
    putInCache();
    controller.prepare();
    // A history this small may be read within prepare() itself: the paint ahead comes all the same.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cached(); }, busyMachineWaitMs));

    ASSERT_NO_FATAL_FAILURE(showPanel());
    putInCache();
    controller.hide();
    EXPECT_FALSE(cached());
}

TEST_F(PanelUiTest, ThePanelCannotBeMadeSmallerThanItsContent) {
    ASSERT_NO_FATAL_FAILURE(showPanel());
    controller.panel()->resize(300, 200);
    QTest::qWait(0);
    EXPECT_GE(controller.panel()->width(), PanelView::minimumWidth);
    EXPECT_GE(controller.panel()->height(), PanelView::minimumHeight);
}

TEST_F(PanelUiTest, DraggingACornerResizesDownToTheMinimumAndKeepsTheOppositeCorner) {
    ASSERT_NO_FATAL_FAILURE(showPanel());
    FloatingPanel* panel = controller.panel();
    QWindow* window = panel->windowHandle();
    const QRect before = panel->geometry();

    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseMove(window, QPoint(41, 31));
    EXPECT_LT(panel->width(), before.width());
    EXPECT_LT(panel->height(), before.height());
    EXPECT_EQ(panel->geometry().bottomRight(), before.bottomRight());
    // Far past the minimum size.
    QTest::mouseMove(window, QPoint(400, 400));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(400, 400));

    EXPECT_EQ(panel->size(), panel->minimumSizeHint());
    EXPECT_EQ(panel->geometry().bottomRight(), before.bottomRight());
    EXPECT_GE(panel->width(), PanelView::minimumWidth);
    EXPECT_GE(panel->height(), PanelView::minimumHeight);
    EXPECT_TRUE(committed.empty());
}

TEST_F(PanelUiTest, ToggleShowsAndHides) {
    store.addText("one");
    controller.toggle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.panel()));
    model()->setQuery("on");
    controller.toggle();
    EXPECT_FALSE(controller.panel()->isVisible());
    EXPECT_FALSE(controller.keyMonitorInstalled());
    controller.toggle();
    EXPECT_TRUE(controller.panel()->isVisible());
    EXPECT_EQ(model()->query(), "");
}

TEST_F(PanelUiTest, AnotherWindowBecomingActiveHidesThePanel) {
    store.addText("one");
    ASSERT_NO_FATAL_FAILURE(showPanel());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.panel()->isVisible(); }));
    EXPECT_FALSE(controller.keyMonitorInstalled());
    EXPECT_TRUE(committed.empty());
}

// The hot key pressed right after a paste: the panel hears of its earlier loss of focus only
// after it was shown again, and gets the focus back a moment later. It stays.
TEST_F(PanelUiTest, ALossOfFocusThatTheFocusFollowsAtOnceKeepsThePanel) {
    store.addText("one");
    QWidget other;
    // "At once" is within the panel's focus-loss delay (150 ms). A busy machine may stall this
    // thread for longer between the loss and the return; such a round shows nothing and is tried
    // again.
    for (int attempt = 0; attempt < 20; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(showPanel());
        QElapsedTimer sinceLoss;
        sinceLoss.start();
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other, busyMachineWaitMs));
        const qint64 lossToReturn = sinceLoss.elapsed(); // at least the time since the loss
        controller.panel()->activateWindow();
        if (lossToReturn > 100) {
            controller.hide();
            continue;
        }
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller.panel(), busyMachineWaitMs));
        QTest::qWait(500);
        EXPECT_TRUE(controller.panel()->isVisible());
        EXPECT_TRUE(controller.keyMonitorInstalled());
        return;
    }
    GTEST_SKIP() << "the focus never came back within the delay on this machine";
}

TEST_F(PanelUiTest, ACommitWithoutCallbackOnlyHides) {
    store.addText("one");
    controller.onCommit = nullptr;
    ASSERT_NO_FATAL_FAILURE(showPanel());
    key(Qt::Key_Return);
    EXPECT_FALSE(controller.panel()->isVisible());
}

} // namespace
