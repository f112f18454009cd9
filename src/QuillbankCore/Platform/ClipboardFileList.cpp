#include "ClipboardFileList.h"

namespace {

QList<QUrl> localFiles(const QList<QByteArray>& lines) {
    QList<QUrl> files;
    for (const QByteArray& line : lines) {
        const QUrl url = QUrl::fromEncoded(line.trimmed());
        // Links and comment lines are not files.
        if (url.isLocalFile())
            files << url;
    }
    return files;
}

} // namespace

QList<QUrl> ClipboardFileList::fromUriList(const QByteArray& bytes) {
    return localFiles(bytes.split('\n'));
}

QList<QUrl> ClipboardFileList::fromCopiedFiles(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeFirst();
    return localFiles(lines);
}
