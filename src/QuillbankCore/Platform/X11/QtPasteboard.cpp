#include "QtPasteboard.h"

#include "Platform/PasteboardType.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

QClipboard* clipboard() {
    return QGuiApplication::clipboard();
}

// Other applications name RTF either way.
const QString applicationRtf = QStringLiteral("application/rtf");
// Qt lists UTF-8 text offered under its MIME name apart from the other text targets.
const QString utf8Text = QStringLiteral("text/plain;charset=utf-8");

} // namespace

QtPasteboard::QtPasteboard(QObject* parent)
    : QObject(parent) {
    connect(clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            ++m_changeCount;
    });
}

qint64 QtPasteboard::changeCount() const {
    return m_changeCount;
}

const QMimeData* QtPasteboard::contents() const {
    return clipboard()->mimeData(QClipboard::Clipboard);
}

QList<QUrl> QtPasteboard::fileURLs() {
    const QMimeData* mime = contents();
    QList<QUrl> files;
    if (!mime || !mime->hasFormat(PasteboardType::fileURLs))
        return files;
    const QList<QUrl> urls = mime->urls();
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            files.append(url);
    }
    return files;
}

std::optional<QString> QtPasteboard::string() {
    const QMimeData* mime = contents();
    if (!mime || !(mime->hasFormat(PasteboardType::string) || mime->hasFormat(utf8Text)))
        return std::nullopt;
    return mime->text();
}

std::optional<QByteArray> QtPasteboard::data(const QString& type) {
    const QMimeData* mime = contents();
    if (!mime)
        return std::nullopt;
    if (mime->hasFormat(type))
        return mime->data(type);
    if (type == PasteboardType::rtf && mime->hasFormat(applicationRtf))
        return mime->data(applicationRtf);
    return std::nullopt;
}

void QtPasteboard::clearContents() {
    auto* content = new QMimeData;
    m_written = content;
    // Takes ownership and emits changed() before it returns.
    clipboard()->setMimeData(content, QClipboard::Clipboard);
}

QMimeData* QtPasteboard::writableContents() {
    if (!m_written || contents() != m_written)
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
    if (QMimeData* content = writableContents())
        content->setUrls(urls);
}
