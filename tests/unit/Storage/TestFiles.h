#pragma once

// Small file helpers for the storage tests.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>
#include <sys/stat.h>

// The permission bits of a file or folder, or -1 when it does not exist.
inline int fileMode(const QString& path) {
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a history database holds on disk: its file and its write-ahead log.
inline QByteArray readDatabaseFiles(const QString& path) {
    return readFile(path) + readFile(path + QStringLiteral("-wal"));
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}
