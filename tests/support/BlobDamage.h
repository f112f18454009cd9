#pragma once

// The ways a blob file can be found damaged in the blob folder, and a way to cause each.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

enum class BlobDamage {
    missing,
    truncated,
    // The entry's size, other bytes.
    otherBytes,
    folder,
    // A reader that opens it blocks until some program writes to it.
    fifo,
    linkToOtherFile,
    // Reads forever.
    linkToDevZero,
};

struct BlobDamageCase {
    const char* name;
    BlobDamage damage;
};

inline const std::vector<BlobDamageCase> blobDamages = {
    {"missing", BlobDamage::missing},
    {"truncated", BlobDamage::truncated},
    {"other bytes of the same size", BlobDamage::otherBytes},
    {"a folder in its place", BlobDamage::folder},
    {"a FIFO in its place", BlobDamage::fifo},
    {"a link to another file of the same size", BlobDamage::linkToOtherFile},
    {"a link to /dev/zero", BlobDamage::linkToDevZero},
};

// Damages the blob file at `path`, which holds `size` bytes; `scratch` is a folder outside the
// blob folder for the files that links point to.
inline void damageBlob(const QString& path, qint64 size, BlobDamage damage, const QString& scratch) {
    ASSERT_TRUE(QFile::remove(path)) << path.toStdString();
    const QByteArray native = QFile::encodeName(path);
    auto write = [](const QString& file, const QByteArray& bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << file.toStdString();
        ASSERT_EQ(out.write(bytes), bytes.size());
    };
    switch (damage) {
    case BlobDamage::missing:
        break;
    case BlobDamage::truncated:
        write(path, QByteArray(size / 2, 'x'));
        break;
    case BlobDamage::otherBytes:
        write(path, QByteArray(size, '?'));
        break;
    case BlobDamage::folder:
        ASSERT_TRUE(QDir().mkdir(path));
        break;
    case BlobDamage::fifo:
        ASSERT_EQ(mkfifo(native.constData(), 0600), 0);
        break;
    case BlobDamage::linkToOtherFile: {
        const QString other = QDir(scratch).filePath(QStringLiteral("private-%1").arg(size));
        write(other, QByteArray(size, 'p'));
        ASSERT_EQ(symlink(QFile::encodeName(other).constData(), native.constData()), 0);
        break;
    }
    case BlobDamage::linkToDevZero:
        ASSERT_EQ(symlink("/dev/zero", native.constData()), 0);
        break;
    }
}
