#pragma once

#include <QString>
#include <QStringList>

// What the running copy is asked to do on behalf of a command line or a second start.
enum class RemoteAction { show, settings, quit };

// The program's command line: at most one action, or a request for help or the version.
struct CommandLine {
    enum class Request { run, help, version, invalid };

    Request request = Request::run;
    // The action asked for; a plain start asks for none.
    bool hasAction = false;
    RemoteAction action = RemoteAction::show;
    // Why the command line was refused, for Request::invalid.
    QString error;

    // `arguments` without the program's name.
    static CommandLine parse(const QStringList& arguments);
    static QString usage();
    // The name a copy of the program passes an action by, and back.
    static QString actionName(RemoteAction action);
    static bool actionFromName(const QString& name, RemoteAction* action);
};
