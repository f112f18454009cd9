#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

// The local files in the two forms that programs offer a copied file list in.
class ClipboardFileList final {
public:
    ClipboardFileList() = delete;

    // text/uri-list: one URI a line.
    static QList<QUrl> fromUriList(const QByteArray& bytes);
    // x-special/gnome-copied-files: "copy" or "cut", then one URI a line.
    static QList<QUrl> fromCopiedFiles(const QByteArray& bytes);
};
