// The floor the program's memory figures are compared with: a Qt program that does nothing but
// dock a tray icon, and, when asked, show a plain window with a text field and a list of 500
// lines, the size of the panel. Built with the same Qt and measured by floor.sh as measure.sh
// measures the program.
//   quillbank_bare_tray [--window]
#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setBrush(Qt::gray);
        painter.drawRoundedRect(QRectF(3, 2, 16, 18), 3, 3);
    }
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.show();

    QWidget window;
    if (app.arguments().contains(QStringLiteral("--window"))) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLineEdit);
        auto* list = new QListWidget;
        for (int i = 0; i < 500; ++i)
            list->addItem(QStringLiteral("Entry %1 of the history").arg(i + 1));
        layout->addWidget(list);
        window.resize(500, 400);
        window.show();
    }
    return QApplication::exec();
}
