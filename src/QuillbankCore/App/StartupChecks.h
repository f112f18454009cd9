#pragma once

#include <QProcessEnvironment>
#include <QString>

// What must hold before the program may start at all.
class StartupChecks final {
public:
    StartupChecks() = delete;

    // Empty when the history and the preferences have a folder of the user's to go to; otherwise
    // the reason, in one sentence. Without HOME and the XDG variables, Qt would fall back to the
    // root folder, and a program run as root would keep the history in /.local/share.
    static QString userFoldersProblem(
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
};
