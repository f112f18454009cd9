#include "FilePathCoding.h"

#include <QDir>
#include <QStringList>

namespace {

// A file name is bytes; the text form holds a path as text only when those bytes are UTF-8, which
// is all that toLocalFile() can give back unchanged (it turns other bytes into U+FFFD). Any other
// path is held as its file URL, whose percent-encoding keeps every byte. No path begins with the
// URL's "file:", so the two forms cannot be confused.
constexpr QLatin1StringView urlPrefix("file:");

bool isUtf8(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

QString pathText(const QUrl& url) {
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (isUtf8(bytes))
        return url.toLocalFile();
    return QString::fromLatin1(url.toEncoded());
}

QUrl fileURL(const QString& piece) {
    if (piece.startsWith(urlPrefix)) {
        const QUrl url = QUrl::fromEncoded(piece.toLatin1(), QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            return url;
    }
    // Stored paths are absolute; a relative one is taken from the current folder.
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(piece));
}

} // namespace

QString FilePathCoding::encode(const QList<QUrl>& urls) {
    QStringList paths;
    paths.reserve(urls.size());
    for (const QUrl& url : urls)
        paths.append(pathText(url));
    return paths.join(QChar(u'\0'));
}

QList<QUrl> FilePathCoding::decode(const QString& text) {
    QList<QUrl> urls;
    const QStringList pieces = text.split(QChar(u'\0'), Qt::SkipEmptyParts);
    urls.reserve(pieces.size());
    for (const QString& piece : pieces)
        urls.append(fileURL(piece));
    return urls;
}
