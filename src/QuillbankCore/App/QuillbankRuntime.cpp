#include "QuillbankRuntime.h"

#include <QApplication>

int QuillbankRuntime::run(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillbank"));
    // The program lives in the tray: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    return QApplication::exec();
}
