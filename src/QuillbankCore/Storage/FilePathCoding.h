#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The text form of a list of files: their paths joined by one NUL character. A path whose bytes
// are not UTF-8 is written as its file URL, percent-encoded, so that it comes back byte for byte.
class FilePathCoding final {
public:
    FilePathCoding() = delete;

    static QString encode(const QList<QUrl>& urls);
    // Splits on NUL and drops empty pieces; never fails.
    static QList<QUrl> decode(const QString& text);
};
