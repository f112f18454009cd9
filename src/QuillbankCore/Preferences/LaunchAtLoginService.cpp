#include "LaunchAtLoginService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

namespace {

// The toggle keeps showing what the user chose, so this line is the only trace of a login item
// that could not be switched.
void warn(const QString& message) {
    std::fprintf(stderr, "quillbank: %s\n", qUtf8Printable(message));
    std::fflush(stderr);
}

bool writeEntry(const QString& folder, const QString& path, const QByteArray& contents) {
    if (!QDir().mkpath(folder)) {
        warn(QStringLiteral("could not create the autostart folder %1").arg(folder));
        return false;
    }
    // Written whole or not at all: a session that starts while it is written finds the old
    // entry or the new one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.commit()) {
        warn(QStringLiteral("could not write the login item %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool removeEntry(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile file(path);
    if (!file.remove()) {
        warn(
            QStringLiteral("could not remove the login item %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

} // namespace

void LaunchAtLoginService::setEnabled(bool enabled) {
    setEnabled(enabled, autostartFolder(), QCoreApplication::applicationFilePath());
}

bool LaunchAtLoginService::setEnabled(bool enabled, const QString& autostartFolder,
                                      const QString& executablePath) {
    const QString path = QDir(autostartFolder).filePath(entryFileName());
    if (!enabled)
        return removeEntry(path);
    if (executablePath.isEmpty() || QFileInfo(executablePath).isRelative()) {
        warn(QStringLiteral("could not write the login item %1: the program's own path is unknown")
                 .arg(path));
        return false;
    }
    return writeEntry(autostartFolder, path, desktopEntry(executablePath));
}

QString LaunchAtLoginService::autostartFolder() {
    QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (configHome.isEmpty())
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(configHome + QStringLiteral("/autostart"));
}

QString LaunchAtLoginService::entryFileName() {
    return QStringLiteral("quillbank.desktop");
}

QByteArray LaunchAtLoginService::desktopEntry(const QString& executablePath) {
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Quillbank\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n")
                              .arg(execArgument(executablePath));
    return entry.toUtf8();
}

QString LaunchAtLoginService::execArgument(const QString& path) {
    // Inside double quotes a backslash escapes only these four characters.
    QString quoted = QStringLiteral("\"");
    for (const QChar ch : path) {
        if (ch == u'"' || ch == u'`' || ch == u'$' || ch == u'\\')
            quoted += u'\\';
        quoted += ch;
    }
    quoted += u'"';

    // The Exec value is itself a string value with its own escapes, and '%' starts a field code.
    QString value;
    for (const QChar ch : quoted) {
        switch (ch.unicode()) {
        case u'\\':
            value += QStringLiteral("\\\\");
            break;
        case u'\n':
            value += QStringLiteral("\\n");
            break;
        case u'\t':
            value += QStringLiteral("\\t");
            break;
        case u'\r':
            value += QStringLiteral("\\r");
            break;
        case u'%':
            value += QStringLiteral("%%");
            break;
        default:
            value += ch;
        }
    }
    return value;
}
