#include "BlobStore.h"

#include "FileError.h"
#include "PrivateFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

BlobStore::BlobStore(const QString& directory)
    : m_directory(QDir::cleanPath(directory)) {
    PrivateFolder::create(m_directory);
}

bool BlobStore::isPlainName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(u'\0'));
}

std::unique_ptr<QFile> BlobStore::openForReading(const QString& relativePath,
                                                 qint64 expectedSize) const {
    const std::optional<QString> path = filePath(relativePath);
    if (!path)
        return nullptr;
    const int fd = ::open(QFile::encodeName(*path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != expectedSize) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

bool BlobStore::holds(const QString& relativePath, const QByteArray& bytes) const {
    const std::unique_ptr<QFile> file = openForReading(relativePath, bytes.size());
    if (!file)
        return false;
    // In pieces, so that a large blob is never held twice.
    constexpr qint64 pieceSize = 1 << 20;
    QByteArray piece;
    for (qint64 done = 0; done < bytes.size();) {
        piece = file->read(std::min(pieceSize, bytes.size() - done));
        if (piece.isEmpty() || QByteArrayView(piece) != QByteArrayView(bytes).sliced(done, piece.size()))
            return false;
        done += piece.size();
    }
    return true;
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
    // Unbuffered, so that a failing write reports its own reason at once instead of leaving it to
    // the flush inside commit(), which loses it. The mode is set on the temporary file before any
    // byte is written to it.
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                   file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write (a disk that fills up midway) sets no error; the next write of the rest fails
    // with the system's reason.
    for (qint64 done = 0; written && done < bytes.size();) {
        const qint64 count = file.write(bytes.constData() + done, bytes.size() - done);
        written = count > 0;
        done += std::max<qint64>(count, 0);
    }
    if (!written || !file.commit()) {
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

void BlobStore::removeUnnamedFiles(const QSet<QString>& named) const {
    // A blob name, optionally followed by the suffix of the temporary file that a write uses
    // where the file system cannot create unnamed files.
    static const QRegularExpression writtenName(QStringLiteral(
        "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}(\\.[A-Za-z0-9]{6})?$"));
    QDirIterator entries(m_directory, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    while (entries.hasNext()) {
        const QFileInfo info = entries.nextFileInfo();
        if (info.isSymLink() || !info.isFile() || named.contains(info.fileName()) ||
            !writtenName.match(info.fileName()).hasMatch())
            continue;
        QFile::remove(info.filePath());
    }
}
