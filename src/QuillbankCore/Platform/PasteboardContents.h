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
    // The plain text; none when the clipboard offers none (an offered empty text is present).
    virtual std::optional<QString> string() = 0;
    // The bytes of one representation (a PasteboardType); none when it is not offered.
    virtual std::optional<QByteArray> data(const QString& type) = 0;
};
