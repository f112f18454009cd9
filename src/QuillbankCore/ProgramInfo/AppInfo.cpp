#include "AppInfo.h"

#include <QDir>
#include <QStandardPaths>

QString AppInfo::supportDirectory() {
    QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/Quillbank"));
}

QUrl AppInfo::supportURL() {
    // Built once; a function-local static is initialised safely when several threads get here
    // first at the same time.
    static const QUrl url(QStringLiteral("https://quillbank.app/support"), QUrl::StrictMode);
    return url;
}
