#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class QFile;

// The folder of blob files: the bytes of entries that have them, one file per entry, each named by
// a fresh UUID text. A name is only ever one plain file name inside the folder; anything else
// (a separator, ".", "..") names no file, so that a stored name can never reach outside.
class BlobStore final {
public:
    // Creates the folder (0700) with its missing parents; throws FileError.
    explicit BlobStore(const QString& directory);

    const QString& directory() const { return m_directory; }

    // Writes the bytes atomically to a new file readable by its owner alone and returns its name.
    // Throws FileError, leaving no file under that name.
    QString write(const QByteArray& bytes);

    // Removes the named file; a missing file or a name that is not a plain file name is ignored.
    void remove(const QString& relativePath) const;

    // The path of the named file (whether or not it exists), or none for a name that is not a
    // plain file name.
    std::optional<QString> filePath(const QString& relativePath) const;

    // Removes the files that a write of this store leaves behind (a blob file, or the temporary
    // file of a write cut short) when their names are not in `named`. Links, folders, other names
    // and anything outside the folder stay. Only while no write can be under way.
    void removeUnnamedFiles(const QSet<QString>& named) const;

    // The named file opened for reading, or none when it is not what this store writes: a link,
    // anything but a regular file, or a file whose size is not `expectedSize`. Never blocks in
    // open(), whatever sits at the name (a FIFO, a device).
    std::unique_ptr<QFile> openForReading(const QString& relativePath, qint64 expectedSize) const;

    // Whether the named file, opened as openForReading() opens it, holds exactly `bytes`.
    bool holds(const QString& relativePath, const QByteArray& bytes) const;

    static bool isPlainName(const QString& name);

private:
    QString m_directory;
};
