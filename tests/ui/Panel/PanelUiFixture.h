#pragma once

// The panel controller over a real store in a temporary folder, with a workspace whose front
// application the test chooses, in English.

#include "CaptureFakes.h"
#include "PanelStore.h"

#include "Localization/LocalizationManager.h"
#include "UI/Panel/FloatingPanel.h"
#include "UI/Panel/HistoryListView.h"
#include "UI/Panel/PanelController.h"
#include "UI/Panel/PanelView.h"
#include "UI/Panel/PanelViewModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

class PanelUiTest : public testing::Test {
protected:
    PanelUiTest() {
        LocalizationManager::shared().setLanguage(AppLanguage::english);
        controller.onCommit = [this](const ClipboardItem& item) {
            committed.push_back(item);
            panelVisibleAtCommit.push_back(controller.panel()->isVisible());
            monitorInstalledAtCommit.push_back(controller.keyMonitorInstalled());
        };
    }

    // Shows the panel and waits until it is the active window with the field focused.
    void showPanel() {
        // On a desktop the window manager focuses another window when the panel hides; the
        // offscreen platform leaves the hidden panel focused, so another window takes it here.
        FloatingPanel* panel = controller.panel();
        if (panel && !panel->isVisible() &&
            QGuiApplication::focusWindow() == panel->windowHandle()) {
            desktop.show();
            desktop.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&desktop, busyMachineWaitMs));
        }
        controller.show();
        // The list is read on a worker; on a busy machine it may come after the window.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.viewModel()->isReading(); },
                                    busyMachineWaitMs));
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller.panel(), busyMachineWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return searchField()->hasFocus(); }, busyMachineWaitMs))
            << "the keyboard is on " << describe(QApplication::focusWidget());
    }

    static std::string describe(const QWidget* widget) {
        if (!widget)
            return "no widget";
        return std::string(widget->metaObject()->className()) + " \"" +
               widget->objectName().toStdString() + "\" in " +
               widget->window()->metaObject()->className();
    }

    // Qt's default of 5 s is too short for a machine whose every core is busy.
    static constexpr int busyMachineWaitMs = 20000;

    PanelView* view() const { return controller.panelView(); }
    QLineEdit* searchField() const { return view()->searchField(); }
    HistoryListView* list() const { return view()->listView(); }
    PanelViewModel* model() const { return controller.viewModel(); }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(controller.panel()->windowHandle(), key, modifiers);
    }

    // Types ASCII letters into the panel's window, as the keyboard would.
    void type(const char* text) {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(controller.panel()->windowHandle(), *c);
    }

    // The centre of the row's rectangle, in the list's viewport.
    QPoint rowCentre(int row) const { return list()->visualRect(model()->index(row)).center(); }

    QWidget desktop;
    PanelStore store;
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    PanelController controller{store.temp.store, workspace};
    std::vector<ClipboardItem> committed;
    std::vector<bool> panelVisibleAtCommit;
    std::vector<bool> monitorInstalledAtCommit;
};
