#include "PrivateFolder.h"

#include "FileError.h"

#include <QDir>
#include <QFileInfo>

void PrivateFolder::create(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        return;
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent))
        throw FileError(parent, QStringLiteral("cannot create the folder"));
    const bool created = QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
    // Another thread or process may have made it in the meantime.
    if (!created && !QFileInfo(path).isDir())
        throw FileError(path, QStringLiteral("cannot create the folder"));
}
