#include "BlobStore.h"

#include "FileError.h"
#include "PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

BlobStore::BlobStore(const QString& directory)
    : m_directory(QDir::cleanPath(directory)) {
    PrivateFolder::create(m_directory);
}

bool BlobStore::isPlainName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(u'\0'));
}

std::optional<QString> BlobStore::filePath(const QString& relativePath) const {
    if (!isPlainName(relativePath))
        return std::nullopt;
    return m_directory + u'/' + relativePath;
}

QString BlobStore::write(const QByteArray& bytes) {
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString path = *filePath(name);
    QSaveFile file(path);
    // The mode is set on the temporary file before any byte is written to it.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileError(path, reason);
    }
    return name;
}

void BlobStore::remove(const QString& relativePath) const {
    if (const std::optional<QString> path = filePath(relativePath))
        QFile::remove(*path);
}
