// A program that holds only the tray icon and its menu, so that a test can quit it through the
// menu and watch the process end. It reports on stdout, one line each:
//   "icon <x> <y>"  the centre of the docked icon, in screen coordinates
//   "menu <x> <y>"  when the menu has opened: the centre of its quit entry
#include "Localization/LocalizationManager.h"
#include "App/StatusBarController.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

namespace {

void report(const char* what, const QPoint& point) {
    std::printf("%s %d %d\n", what, point.x(), point.y());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    LocalizationManager::shared().setLanguage(AppLanguage::english);

    StatusBarController controller;
    controller.setPanelEnabled(true);
    controller.setSettingsEnabled(true);
    auto* icon = controller.findChild<QSystemTrayIcon*>();

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QRect geometry = icon->geometry();
        if (!QSystemTrayIcon::isSystemTrayAvailable() || geometry.isEmpty() ||
            geometry.topLeft().isNull())
            return;
        poll.stop();
        report("icon", geometry.center());
        QMenu* menu = icon->contextMenu();
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
            // Laid out only once shown.
            QTimer::singleShot(200, menu, [menu] {
                QAction* quit = menu->actions().constLast();
                report("menu", menu->mapToGlobal(menu->actionGeometry(quit).center()));
            });
        });
    });
    poll.start(50);
    return QApplication::exec();
}
