#include "QuillbankRuntime.h"

#include "App/AppDelegate.h"
#include "App/CommandLine.h"
#include "App/RunningCopy.h"
#include "App/StartupChecks.h"
#include "App/TerminationSignals.h"
#include "Localization/QtTranslations.h"
#include "Platform/X11/X11Session.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QIcon>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>

#include <malloc.h>

namespace {

// How long a start keeps asking a copy that holds the lock but does not answer, and how often.
constexpr int claimPatienceMs = 5000;
constexpr int claimRetryMs = 100;

void say(FILE* stream, const QString& line) {
    std::fprintf(stream, "%s\n", qUtf8Printable(line));
    std::fflush(stream);
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int QuillbankRuntime::run(int argc, char** argv) {
    const CommandLine command = CommandLine::parse(argumentsOf(argc, argv));
    switch (command.request) {
    case CommandLine::Request::invalid:
        say(stderr, QStringLiteral("quillbank: %1").arg(command.error));
        std::fputs(qUtf8Printable(CommandLine::usage()), stderr);
        return 2;
    case CommandLine::Request::help:
        std::fputs(qUtf8Printable(CommandLine::usage()), stdout);
        return 0;
    case CommandLine::Request::version:
        say(stdout, QStringLiteral("Quillbank %1").arg(QStringLiteral(QUILLBANK_VERSION)));
        return 0;
    case CommandLine::Request::run:
        break;
    }

    if (const QString problem = StartupChecks::userFoldersProblem(); !problem.isEmpty()) {
        say(stderr, QStringLiteral("quillbank: cannot start: %1.").arg(problem));
        return 1;
    }
    // glibc raises its bar for giving a large block a mapping of its own each time such a block is
    // freed; past that, the images, thumbnails and query results the program drops stay behind as
    // holes in the heap that are seldom given back. A fixed bar returns them as they are freed
    // (about 1 MiB less resident at rest).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Everything here speaks X11; under Wayland that means XWayland, never the Wayland platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (const QString reason = X11Session::unavailableReason(); !reason.isEmpty()) {
        say(stderr, QStringLiteral("quillbank: Quillbank needs an X11 session: %1.").arg(reason));
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillbank"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLBANK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillbank"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quillbank.svg")));
    // The program lives in the tray: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // A plain second start shows the running copy's panel.
    const RemoteAction action = command.hasAction ? command.action : RemoteAction::show;
    RunningCopy runningCopy;
    // Another copy that has the lock but does not answer yet is starting, or ending: it is asked
    // again until it answers or goes, within a bound that only guards against a copy that hangs.
    const QDeadlineTimer patience(claimPatienceMs);
    for (;;) {
        QString problem;
        switch (RunningCopy::deliver(action, &problem)) {
        case RunningCopy::Delivery::delivered:
            return 0;
        case RunningCopy::Delivery::failed:
            say(stderr, QStringLiteral("quillbank: %1").arg(problem));
            return 1;
        case RunningCopy::Delivery::noRunningCopy:
            break;
        }
        if (command.hasAction && action == RemoteAction::quit) {
            say(stderr, QStringLiteral("quillbank: Quillbank is not running"));
            return 0;
        }
        const RunningCopy::Claim claim = runningCopy.claim(&problem);
        if (claim == RunningCopy::Claim::heldElsewhere) {
            if (patience.hasExpired()) {
                say(stderr, QStringLiteral("quillbank: Quillbank already runs on this display but "
                                           "does not answer; this start ends"));
                return 1;
            }
            QThread::msleep(claimRetryMs);
            continue;
        }
        if (claim != RunningCopy::Claim::claimed)
            say(stderr, QStringLiteral("quillbank: a second start will not find this copy: %1").arg(problem));
        break;
    }

    // SIGTERM, SIGINT and SIGHUP end the program as its Quit entry does.
    TerminationSignals terminationSignals;

    QtTranslations translations;
    // The pool's threads (thumbnails, and Qt's own: the raster engine fills large areas of a
    // frame on them) are kept once started. With an expiry timeout each would wake the idle
    // program once more when it runs out; ended at once, they would be started again for every
    // frame of the panel, a millisecond or more of each showing. A thread that waits for work
    // costs no CPU and a few pages of stack.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    AppDelegate delegate;
    runningCopy.onAction = [&delegate](RemoteAction requested) { delegate.perform(requested); };
    QObject::connect(&terminationSignals, &TerminationSignals::received, &delegate, &AppDelegate::quit);
    // The start-up runs once the event loop runs, as every later reaction does; an action asked
    // for on the command line follows it.
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    if (command.hasAction)
        QTimer::singleShot(0, &delegate, [&delegate, action] { delegate.perform(action); });
    return QApplication::exec();
}
