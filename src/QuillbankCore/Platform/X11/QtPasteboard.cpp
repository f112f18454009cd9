#include "QtPasteboard.h"

#include "Platform/PasteboardType.h"

#include <QClipboard>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

QClipboard* clipboard() {
    return QGuiApplication::clipboard();
}

} // namespace

QtPasteboard::QtPasteboard(QObject* parent)
    : QObject(parent) {
    connect(clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard)
            return;
        ++m_changeCount;
        if (m_changeHandler)
            m_changeHandler();
    });
}

void QtPasteboard::setChangeHandler(std::function<void()> handler) {
    m_changeHandler = std::move(handler);
}

void QtPasteboard::catchUp() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    // The reply comes after every event the server sent before it, which are then in the
    // connection's queue; handling the queued events turns the owner notices into rises of the
    // count. Keys and clicks wait for the event loop.
    xcb_connection_t* connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

qint64 QtPasteboard::changeCount() const {
    return m_changeCount;
}

void QtPasteboard::clearContents() {
    auto* content = new QMimeData;
    m_written = content;
    // Takes ownership and emits changed() before it returns.
    clipboard()->setMimeData(content, QClipboard::Clipboard);
}

QMimeData* QtPasteboard::writableContents() {
    if (!m_written || clipboard()->mimeData(QClipboard::Clipboard) != m_written)
        clearContents();
    return m_written;
}

void QtPasteboard::setString(const QString& text) {
    if (QMimeData* content = writableContents())
        content->setText(text);
}

void QtPasteboard::setData(const QByteArray& bytes, const QString& type) {
    if (QMimeData* content = writableContents())
        content->setData(type, bytes);
}

void QtPasteboard::writeFileURLs(const QList<QUrl>& urls) {
    QMimeData* content = writableContents();
    if (!content)
        return;
    content->setUrls(urls);
    QByteArray copiedFiles = "copy";
    QStringList paths;
    for (const QUrl& url : urls) {
        copiedFiles += '\n' + url.toEncoded();
        paths << url.toLocalFile();
    }
    content->setData(PasteboardType::gnomeCopiedFiles, copiedFiles);
    // Without a text of its own, the toolkit would offer the URIs to text fields.
    content->setText(paths.join('\n'));
}

void QtPasteboard::copyToPrimarySelection() {
    if (!m_written || clipboard()->mimeData(QClipboard::Clipboard) != m_written)
        return;
    // The clipboard owns its content and deletes it when replaced: the selection gets its own.
    auto* copy = new QMimeData;
    for (const QString& format : m_written->formats())
        copy->setData(format, m_written->data(format));
    clipboard()->setMimeData(copy, QClipboard::Selection);
}
