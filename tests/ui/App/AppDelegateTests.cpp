// The program's components as the start-up wires them, on Qt's offscreen platform.
#include "App/AppDelegate.h"
#include "Capture/PasteboardClassifier.h"
#include "Storage/HistoryStore.h"
#include "UI/Panel/HistoryListView.h"
#include "UI/Panel/PanelController.h"
#include "UI/Panel/PanelView.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr int timeoutMs = 5000;

// XDG folders in a temporary directory, and a desktop where keys cannot be sent, so that every
// paste ends in the alert.
class AppDelegateTest : public testing::Test {
protected:
    AppDelegateTest() {
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("WAYLAND_DISPLAY", "wayland-test");
    }
    ~AppDelegateTest() override {
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("WAYLAND_DISPLAY");
    }

    QTemporaryDir home;
};

} // namespace

TEST_F(AppDelegateTest, PanelOpenedAgainWhileTheAlertIsUpLeavesTheClickedRowWhole) {
    const QString text = QStringLiteral("chosen by a click");
    HistoryStore::makeDefault()->add(NewClip{ClipboardItemType::text, text.toUtf8(), std::nullopt,
                                             std::nullopt,
                                             PasteboardClassifier::sha256Hex(text.toUtf8())},
                                     QDateTime::currentDateTimeUtc());

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    auto* controller = delegate.findChild<PanelController*>();
    ASSERT_TRUE(controller);
    controller->show();
    QPointer<PanelView> clickedView = controller->panelView();
    ASSERT_TRUE(clickedView);
    HistoryListView* list = clickedView->listView();
    // The list is read on a worker; a first read may come after the panel is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount() > 0; }, 10000));
    const QRect row = list->visualRect(list->model()->index(0, 0));
    ASSERT_TRUE(row.isValid());

    // While the alert is up, the hot key shows the panel again, which replaces its content;
    // once the old content has had every chance to go, the alert is closed.
    bool alertShown = false;
    bool reopened = false;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!alert)
            return;
        alertShown = true;
        if (!reopened) {
            controller->show();
            reopened = true;
            return;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        alert->reject();
    });
    user.start();

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());

    EXPECT_TRUE(
        QTest::qWaitFor([&] { return reopened && !QApplication::activeModalWidget(); }, timeoutMs));
    EXPECT_TRUE(alertShown);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}
