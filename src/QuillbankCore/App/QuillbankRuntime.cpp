#include "QuillbankRuntime.h"

#include "AppDelegate.h"

#include <QApplication>
#include <QTimer>

int QuillbankRuntime::run(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillbank"));
    QApplication::setDesktopFileName(QStringLiteral("quillbank"));
    // The program lives in the tray: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate delegate;
    // The start-up runs once the event loop runs, as every later reaction does.
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}
