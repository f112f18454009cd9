// The history panel on a real X server with a window manager (openbox): a real store in the
// test's XDG data folder, another application's window in front, keys typed with xdotool.
#include "CaptureE2EFixture.h"
#include "EncodedImage.h"

#include "Localization/LocalizationManager.h"
#include "Hotkey/HotkeyManager.h"
#include "Platform/X11/X11GlobalHotkeyService.h"
#include "Platform/X11/X11Workspace.h"
#include "Storage/HistoryStore.h"
#include "UI/Panel/FloatingPanel.h"
#include "UI/Panel/PanelController.h"
#include "UI/Panel/PanelView.h"
#include "UI/Panel/PanelViewModel.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
}

QString xprop(quint64 window, const QString& property) {
    QProcess process;
    process.start("xprop", {"-id", QString::number(window), property});
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class PanelE2E : public testing::Test {
protected:
    void SetUp() override {
        LocalizationManager::shared().setLanguage(AppLanguage::english);
        // The store the program makes, in the XDG data folder of this test's X session.
        store = HistoryStore::makeDefault();
        ASSERT_TRUE(store);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        int minutes = 30;
        const auto add = [&](ClipboardItemType type, std::optional<QString> text,
                             std::optional<QByteArray> bytes = std::nullopt) {
            const QByteArray hashed = bytes ? *bytes : text->toUtf8();
            const auto utf8 = text ? std::optional<QByteArray>(text->toUtf8()) : std::nullopt;
            store->add(NewClip{type, utf8, bytes, QStringLiteral("org.example.editor"),
                               PasteboardClassifier::sha256Hex(hashed)},
                       now.addSecs(-60 * minutes--));
        };
        add(ClipboardItemType::text, "ssh deploy@build-server.example.org");
        add(ClipboardItemType::image, std::nullopt, filledImage({640, 360}, QColor(30, 120, 200)));
        add(ClipboardItemType::file, QStringLiteral("/home/ana/Documents/report.pdf"));
        add(ClipboardItemType::rtf, "Quarterly figures, final draft");
        add(ClipboardItemType::text, "alpha release notes");
        add(ClipboardItemType::text, "Grüße aus São Paulo");
        add(ClipboardItemType::text, "alphabet soup");

        controller = std::make_unique<PanelController>(store, workspace);
        controller->onCommit = [this](const ClipboardItem& item) {
            committed.push_back(item);
            hiddenAtCommit.push_back(!controller->panel()->isVisible());
        };
    }

    void TearDown() override {
        controller.reset();
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    // Another application's window with a text field, in front and typed into.
    Client& startOtherApplication() {
        Client& target = startPasteTarget(m_clients, *workspace);
        // The user has just typed there, so a window manager that prevents focus stealing
        // guards it.
        xdotool({"type", "--delay", "20", "x"});
        EXPECT_TRUE(target.waitForLine("TEXT:x"));
        return target;
    }

    bool waitForPanelFocus() {
        return QTest::qWaitFor(
            [&] {
                FloatingPanel* panel = controller->panel();
                return panel && panel->isVisible() && panel->isActiveWindow() &&
                       controller->panelView()->searchField()->hasFocus();
            },
            timeoutMs);
    }

    QLineEdit* searchField() const { return controller->panelView()->searchField(); }

    // For failure messages: where the keyboard is, in Qt's eyes and in the window manager's.
    std::string focusState() const {
        FloatingPanel* panel = controller->panel();
        const QWidget* focused = QApplication::focusWidget();
        QProcess active;
        active.start("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
        active.waitForFinished(timeoutMs);
        return QString("panel %1 visible %2 active %3; focus window %4; focus widget %5; %6")
            .arg(panel ? QString::number(panel->winId()) : QString("none"))
            .arg(panel && panel->isVisible())
            .arg(panel && panel->isActiveWindow())
            .arg(QGuiApplication::focusWindow() ? QString::number(QGuiApplication::focusWindow()->winId())
                                                 : QString("none"))
            .arg(focused ? QString(focused->metaObject()->className()) : QString("none"))
            .arg(QString::fromUtf8(active.readAllStandardOutput()).trimmed())
            .toStdString();
    }

    // What the screen shows, kept under the build folder.
    void screenshot(const QString& name) {
        QDir().mkpath(PANEL_SCREENSHOT_DIR);
        // Let the thumbnails and the last frame arrive.
        QTest::qWait(300);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        ASSERT_TRUE(shot.save(QString(PANEL_SCREENSHOT_DIR) + "/" + name + ".png"));
    }

    std::shared_ptr<HistoryStore> store;
    std::shared_ptr<X11Workspace> workspace = std::make_shared<X11Workspace>();
    std::unique_ptr<PanelController> controller;
    std::vector<ClipboardItem> committed;
    std::vector<bool> hiddenAtCommit;

private:
    std::vector<std::unique_ptr<Client>> m_clients;
};

TEST_F(PanelE2E, TypedLettersFilterTheArrowMovesAndReturnCommits) {
    startOtherApplication();
    const auto other = workspace->frontmostApplication();

    controller->show();
    ASSERT_TRUE(waitForPanelFocus()) << focusState();
    EXPECT_EQ(controller->previousApp(), other);
    EXPECT_EQ(controller->viewModel()->items().size(), 7);

    xdotool({"type", "--delay", "30", "alpha"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return searchField()->text() == "alpha"; }, timeoutMs));
    ASSERT_EQ(controller->viewModel()->items().size(), 2);
    EXPECT_EQ(controller->viewModel()->items()[0].textContent, "alphabet soup");

    xdotool({"key", "Down"});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return controller->viewModel()->selectedIndex() == 1; }, timeoutMs));
    ASSERT_NO_FATAL_FAILURE(screenshot("panel-filtered"));

    xdotool({"key", "Return"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !committed.empty(); }, timeoutMs));
    EXPECT_EQ(committed[0].textContent, "alpha release notes");
    EXPECT_TRUE(hiddenAtCommit[0]);
    // The field saw none of the panel's keys.
    EXPECT_EQ(controller->viewModel()->query(), "alpha");
}

TEST_F(PanelE2E, AClickOnAnotherWindowHidesThePanel) {
    startOtherApplication();
    const auto other = *workspace->frontmostApplication();
    // Out from under the centred panel.
    xdotool({"windowmove", "--sync", QString::number(other.window), "0", "0"});
    controller->show();
    ASSERT_TRUE(waitForPanelFocus()) << focusState();
    ASSERT_NO_FATAL_FAILURE(screenshot("panel-light"));

    xdotool({"mousemove", "--window", QString::number(other.window), "20", "20", "click", "1"});

    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->panel()->isVisible(); }, timeoutMs));
    EXPECT_FALSE(controller->keyMonitorInstalled());
    EXPECT_TRUE(committed.empty());
}

TEST_F(PanelE2E, TheHotKeyShowsAFocusedPanelOverAnotherApplicationAndHidesIt) {
    HotkeyManager hotkeys(std::make_unique<X11GlobalHotkeyService>());
    hotkeys.onTrigger = [this] { controller->toggle(); };
    hotkeys.registerHotkey(HotkeyCombo{9, 0x300});
    ASSERT_TRUE(hotkeys.currentCombo());
    startOtherApplication();

    xdotool({"key", "super+shift+v"});
    ASSERT_TRUE(waitForPanelFocus()) << focusState();
    xdotool({"type", "--delay", "30", "soup"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return searchField()->text() == "soup"; }, timeoutMs));

    xdotool({"key", "super+shift+v"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->panel()->isVisible(); }, timeoutMs));
    xdotool({"key", "super+shift+v"});
    ASSERT_TRUE(waitForPanelFocus()) << focusState();
    EXPECT_EQ(searchField()->text(), "");
}

TEST_F(PanelE2E, ThePanelFloatsOnEveryDesktopOutsideTheTaskBarWithoutDecorations) {
    controller->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panel(), timeoutMs));
    // Twice: the window manager forgets the hints of a hidden window.
    for (int showing = 0; showing < 2; ++showing) {
        const quint64 window = controller->panel()->winId();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return xprop(window, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"); },
            timeoutMs));
        const QString state = xprop(window, "_NET_WM_STATE");
        // (Openbox keeps a window on every desktop through _NET_WM_DESKTOP alone.)
        for (const char* expected :
             {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
            EXPECT_TRUE(state.contains(expected)) << expected << " in " << state.toStdString();
        EXPECT_TRUE(xprop(window, "_NET_WM_DESKTOP").contains("4294967295"));
        EXPECT_TRUE(xprop(window, "_NET_FRAME_EXTENTS").contains("0, 0, 0, 0"));

        const QRect available = controller->panel()->screen()->availableGeometry();
        EXPECT_EQ(controller->panel()->geometry().topLeft(),
                  PanelController::placement(available, QSize(520, 440)));
        controller->hide();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->panel()->isVisible(); }));
        QTest::qWait(200);
        controller->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panel(), timeoutMs));
    }
}

TEST_F(PanelE2E, TheBackgroundMovesThePanelAndItsCornerResizesIt) {
    controller->show();
    ASSERT_TRUE(waitForPanelFocus()) << focusState();
    FloatingPanel* panel = controller->panel();
    const QRect before = panel->geometry();
    const auto drag = [](QPoint from, QPoint to) {
        xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())});
        xdotool({"mousedown", "1"});
        for (int step = 1; step <= 4; ++step) {
            const QPoint at = from + (to - from) * step / 4;
            xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
            QTest::qWait(50);
        }
        xdotool({"mouseup", "1"});
    };

    // The margin of the search row, left of the magnifier, is background.
    drag(before.topLeft() + QPoint(8, 20), before.topLeft() + QPoint(8 - 100, 20 + 60));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->pos() == before.topLeft() + QPoint(-100, 60); },
                                timeoutMs))
        << panel->pos().x() << "," << panel->pos().y();
    EXPECT_EQ(panel->size(), before.size());

    const QRect moved = panel->geometry();
    drag(moved.bottomRight() - QPoint(1, 1), moved.bottomRight() + QPoint(79, 59));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->size() == QSize(600, 500); }, timeoutMs))
        << panel->width() << "x" << panel->height();
    EXPECT_EQ(panel->pos(), moved.topLeft());
    EXPECT_TRUE(committed.empty());
}

TEST_F(PanelE2E, ADarkPaletteRendersLegibly) {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 44));
    dark.setColor(QPalette::Base, QColor(30, 30, 34));
    dark.setColor(QPalette::Text, QColor(230, 230, 235));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 235));
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 155));
    dark.setColor(QPalette::Highlight, QColor(60, 130, 240));
    dark.setColor(QPalette::Mid, QColor(70, 70, 75));
    QApplication::setPalette(dark);
    startOtherApplication();
    controller->show();
    ASSERT_TRUE(waitForPanelFocus()) << focusState();
    xdotool({"key", "Down"});
    ASSERT_NO_FATAL_FAILURE(screenshot("panel-dark"));
    controller->hide();

    controller->viewModel()->setQuery(QString());
    store->enforceLimit(0);
    controller->show();
    ASSERT_TRUE(waitForPanelFocus()) << focusState();
    EXPECT_FALSE(controller->panelView()->showsList());
    ASSERT_NO_FATAL_FAILURE(screenshot("panel-dark-empty"));
}

} // namespace
