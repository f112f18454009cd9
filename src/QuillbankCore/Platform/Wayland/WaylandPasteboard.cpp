#include "WaylandPasteboard.h"

#include "Platform/PasteboardType.h"

#include <QPointer>
#include <QStringList>

namespace {

// The names under which Wayland and X11 programs ask for UTF-8 text (not STRING: that one is
// Latin-1).
const QList<QByteArray> textTypes = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING",
                                     "TEXT"};

} // namespace

WaylandPasteboard::WaylandPasteboard(std::shared_ptr<WaylandClipboardConnection> connection,
                                     QObject* parent)
    : QObject(parent)
    , m_connection(std::move(connection)) {
    m_connection->setSelectionHandler([pasteboard = QPointer<WaylandPasteboard>(this)] {
        // On the connection's thread: the count belongs to the main thread.
        QMetaObject::invokeMethod(
            pasteboard,
            [pasteboard] {
                if (pasteboard)
                    pasteboard->otherOwner();
            },
            Qt::QueuedConnection);
    });
}

WaylandPasteboard::~WaylandPasteboard() {
    m_connection->setSelectionHandler({});
}

qint64 WaylandPasteboard::changeCount() const {
    return m_changeCount;
}

void WaylandPasteboard::setChangeHandler(std::function<void()> handler) {
    m_changeHandler = std::move(handler);
}

void WaylandPasteboard::otherOwner() {
    // A content not handed over yet replaces the other one once it is; the notice may well be of
    // a copy made before our write.
    if (!m_publishScheduled) {
        m_written.reset();
        m_primaryWanted = false;
    }
    ++m_changeCount;
    if (m_changeHandler)
        m_changeHandler();
}

void WaylandPasteboard::clearContents() {
    m_written = std::make_shared<WaylandClipboardConnection::Content>();
    m_primaryWanted = false;
    schedulePublish();
    ++m_changeCount;
    if (m_changeHandler)
        m_changeHandler();
}

void WaylandPasteboard::add(const QByteArray& type, const QByteArray& bytes) {
    if (!m_written)
        clearContents();
    for (WaylandClipboardConnection::Representation& representation : *m_written) {
        if (representation.type == type) {
            representation.bytes = bytes;
            schedulePublish();
            return;
        }
    }
    m_written->append({type, bytes});
    schedulePublish();
}

void WaylandPasteboard::setString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    for (const QByteArray& type : textTypes)
        add(type, utf8);
}

void WaylandPasteboard::setData(const QByteArray& bytes, const QString& type) {
    add(type.toUtf8(), bytes);
}

void WaylandPasteboard::writeFileURLs(const QList<QUrl>& urls) {
    QByteArray uriList;
    QByteArray copiedFiles = "copy";
    QStringList paths;
    for (const QUrl& url : urls) {
        uriList += url.toEncoded() + "\r\n";
        copiedFiles += '\n' + url.toEncoded();
        paths << url.toLocalFile();
    }
    add(PasteboardType::fileURLs.toUtf8(), uriList);
    add(PasteboardType::gnomeCopiedFiles.toUtf8(), copiedFiles);
    // Text fields take the paths.
    setString(paths.join('\n'));
}

void WaylandPasteboard::copyToPrimarySelection() {
    if (!m_written)
        return;
    m_primaryWanted = true;
    schedulePublish();
}

void WaylandPasteboard::schedulePublish() {
    if (m_publishScheduled)
        return;
    m_publishScheduled = true;
    QMetaObject::invokeMethod(this, &WaylandPasteboard::publish, Qt::QueuedConnection);
}

void WaylandPasteboard::publish() {
    m_publishScheduled = false;
    if (!m_written)
        return;
    // A copy: later writes to our content are published anew, not changed under a reader.
    const auto content = std::make_shared<const WaylandClipboardConnection::Content>(*m_written);
    m_connection->offer(content, false);
    if (m_primaryWanted)
        m_connection->offer(content, true);
}
