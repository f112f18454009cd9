#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// The system clipboard as the main thread sees it: our own writes and the change count. Reading
// another program's content goes through a ClipboardReader instead, off the main thread.
//
// The change count is what tells our own writes apart from everyone else's: it stays still while
// nothing changes and grows with every change by any application. A write of ours raises it before
// the call returns, and by exactly one per clearContents(): the writes that follow a clear add to
// the content that clear began, so the count read after the last of them is the one that the
// monitor's next look sees, unless another application wrote in between. The server's notices of
// other owners may come late, so a count may also rise once more after a write of ours. Used on
// the main thread only.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    virtual qint64 changeCount() const = 0;
    // Called right after every rise of the change count, inside a write of ours too; replaces the
    // handler given before, and an empty one stops the calls. The count rises on the X server's
    // notice of a new owner, so nobody has to poll it.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
    // Lets every notice of a new owner that the server sent before this call raise the count
    // now; they may otherwise still be on their way. For a last look before the program ends.
    virtual void catchUp() {}

    // Makes the clipboard ours and empty.
    virtual void clearContents() = 0;
    virtual void setString(const QString& text) = 0;
    virtual void setData(const QByteArray& bytes, const QString& type) = 0;
    // Local files, offered both as a URI list and in the form that file managers paste from.
    virtual void writeFileURLs(const QList<QUrl>& urls) = 0;

    // Offers what our last clear and its writes put on the clipboard as the primary selection too,
    // for windows that paste only that selection. Nothing happens when the clipboard holds
    // another application's content by now. Leaves the change count alone: only the clipboard is
    // recorded.
    virtual void copyToPrimarySelection() = 0;
};
