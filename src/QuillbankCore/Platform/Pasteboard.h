#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The system clipboard as capture and paste-back see it. Used on the main thread only.
//
// The change count is what tells our own writes apart from everyone else's: it stays still while
// nothing changes and grows with every change by any application. A write of ours raises it before
// the call returns, and by exactly one per clearContents(): the writes that follow a clear add to
// the content that clear began, so the count read after the last of them is the one that the
// monitor's next look sees, unless another application wrote in between.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    virtual qint64 changeCount() const = 0;

    // The local files on the clipboard, in clipboard order; empty when there are none.
    virtual QList<QUrl> fileURLs() = 0;
    // The plain text; none when the clipboard offers none (an offered empty text is present).
    virtual std::optional<QString> string() = 0;
    // The bytes of one representation (a PasteboardType); none when it is not offered.
    virtual std::optional<QByteArray> data(const QString& type) = 0;

    // Makes the clipboard ours and empty.
    virtual void clearContents() = 0;
    virtual void setString(const QString& text) = 0;
    virtual void setData(const QByteArray& bytes, const QString& type) = 0;
    virtual void writeFileURLs(const QList<QUrl>& urls) = 0;
};
