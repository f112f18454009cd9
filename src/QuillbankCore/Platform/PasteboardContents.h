#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The representations of one clipboard content, as capture reads them.
class PasteboardContents {
public:
    virtual ~PasteboardContents() = default;

    // The local files on the clipboard, in clipboard order; empty when there are none.
    virtual QList<QUrl> fileURLs() = 0;
    // The plain text in UTF-8 (see ClipboardText); none when the clipboard offers none (an
    // offered empty text is present). Bytes, not a QString: a text may be hundreds of megabytes,
    // and the history stores and hashes it in UTF-8.
    virtual std::optional<QByteArray> string() = 0;
    // The bytes of one representation (a PasteboardType); none when it is not offered.
    virtual std::optional<QByteArray> data(const QString& type) = 0;
};
