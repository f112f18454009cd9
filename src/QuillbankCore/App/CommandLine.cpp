#include "CommandLine.h"

namespace {

struct Option {
    const char* name;
    CommandLine::Request request;
    bool isAction;
    RemoteAction action;
};

const Option options[] = {
    {"--show", CommandLine::Request::run, true, RemoteAction::show},
    {"--settings", CommandLine::Request::run, true, RemoteAction::settings},
    {"--quit", CommandLine::Request::run, true, RemoteAction::quit},
    {"--help", CommandLine::Request::help, false, RemoteAction::show},
    {"-h", CommandLine::Request::help, false, RemoteAction::show},
    {"--version", CommandLine::Request::version, false, RemoteAction::show},
};

CommandLine invalid(const QString& error) {
    CommandLine line;
    line.request = CommandLine::Request::invalid;
    line.error = error;
    return line;
}

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine line;
    for (const QString& argument : arguments) {
        const Option* found = nullptr;
        for (const Option& option : options) {
            if (argument == QLatin1String(option.name))
                found = &option;
        }
        if (!found)
            return invalid(QStringLiteral("unknown option %1").arg(argument));
        if (found->request != Request::run) {
            // Help and the version answer whatever else the line holds.
            if (line.request == Request::run || found->request == Request::help)
                line.request = found->request;
            continue;
        }
        if (line.hasAction && line.action != found->action)
            return invalid(QStringLiteral("only one of --show, --settings and --quit at a time"));
        line.hasAction = true;
        line.action = found->action;
    }
    return line;
}

QString CommandLine::usage() {
    return QStringLiteral(
        "Usage: quillbank [--show | --settings | --quit | --help | --version]\n"
        "Keeps a searchable history of what you copy. One copy runs at a time: starting it again\n"
        "shows the history panel of the running copy.\n"
        "\n"
        "  --show      open the history panel, or close it when it is open\n"
        "  --settings  open the settings window\n"
        "  --quit      end the running copy\n"
        "  --help      show this text\n"
        "  --version   show the version\n"
        "\n"
        "--show and --settings start Quillbank first when it is not running.\n");
}

QString CommandLine::actionName(RemoteAction action) {
    switch (action) {
    case RemoteAction::show:
        return QStringLiteral("show");
    case RemoteAction::settings:
        return QStringLiteral("settings");
    case RemoteAction::quit:
        return QStringLiteral("quit");
    }
    return {};
}

bool CommandLine::actionFromName(const QString& name, RemoteAction* action) {
    for (const RemoteAction candidate : {RemoteAction::show, RemoteAction::settings, RemoteAction::quit}) {
        if (name == actionName(candidate)) {
            *action = candidate;
            return true;
        }
    }
    return false;
}
