#include "StartupChecks.h"

#include <QDir>

namespace {

// The XDG base-directory rules ignore a relative path.
bool isFolder(const QProcessEnvironment& environment, const char* name) {
    const QString value = environment.value(QString::fromLatin1(name));
    return !value.isEmpty() && QDir::isAbsolutePath(value);
}

} // namespace

QString StartupChecks::userFoldersProblem(const QProcessEnvironment& environment) {
    if (isFolder(environment, "HOME"))
        return {};
    QStringList missing;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        if (!isFolder(environment, name))
            missing.append(QString::fromLatin1(name));
    }
    if (missing.isEmpty())
        return {};
    return QStringLiteral("HOME is not set, and neither is %1, so there is no folder of yours to "
                          "keep the history and the preferences in")
        .arg(missing.join(QStringLiteral(" nor ")));
}
