#include "FilePathCoding.h"

#include <QDir>
#include <QStringList>

QString FilePathCoding::encode(const QList<QUrl>& urls) {
    QStringList paths;
    paths.reserve(urls.size());
    for (const QUrl& url : urls)
        paths.append(url.toLocalFile());
    return paths.join(QChar(u'\0'));
}

QList<QUrl> FilePathCoding::decode(const QString& text) {
    QList<QUrl> urls;
    const QStringList pieces = text.split(QChar(u'\0'), Qt::SkipEmptyParts);
    urls.reserve(pieces.size());
    for (const QString& piece : pieces) {
        // Stored paths are absolute; a relative one is taken from the current folder.
        urls.append(QUrl::fromLocalFile(QDir::current().absoluteFilePath(piece)));
    }
    return urls;
}
