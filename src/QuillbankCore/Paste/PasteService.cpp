#include "PasteService.h"

#include "Capture/ClipboardMonitor.h"
#include "Platform/AccessibilityTrust.h"
#include "Platform/PasteKeystrokeSender.h"
#include "Platform/Pasteboard.h"
#include "Platform/PasteboardType.h"
#include "Platform/Workspace.h"
#include "Storage/FilePathCoding.h"
#include "Storage/HistoryStore.h"

#include <QDateTime>
#include <QTimer>

namespace {

// Long enough for the window manager to have focused the application that was asked to come
// to the front.
constexpr int keystrokeDelayMs = 50;

} // namespace

PasteService::PasteService(std::shared_ptr<HistoryStore> store, ClipboardMonitor* monitor,
                           std::shared_ptr<Pasteboard> pasteboard,
                           std::shared_ptr<Workspace> workspace,
                           std::shared_ptr<PasteKeystrokeSender> keystrokeSender,
                           std::shared_ptr<AccessibilityTrust> trust, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_monitor(monitor)
    , m_pasteboard(std::move(pasteboard))
    , m_workspace(std::move(workspace))
    , m_keystrokeSender(std::move(keystrokeSender))
    , m_trust(std::move(trust)) {}

PasteService::~PasteService() = default;

PasteService::Outcome PasteService::paste(const ClipboardItem& item,
                                          const std::optional<RunningApplication>& previousApp) {
    writeToPasteboard(item);
    try {
        m_store->markUsed(item.id, QDateTime::currentDateTimeUtc());
    } catch (...) {
        // The paste matters more than the record of it.
    }
    if (!m_trust->isTrusted())
        return Outcome::needsAccessibility;
    if (previousApp)
        m_workspace->activate(*previousApp);
    QTimer::singleShot(keystrokeDelayMs, Qt::PreciseTimer, this, [this] { sendPasteKeystroke(); });
    return Outcome::pasted;
}

void PasteService::writeToPasteboard(const ClipboardItem& item) {
    m_pasteboard->clearContents();
    switch (item.type) {
    case ClipboardItemType::text:
        if (item.textContent)
            m_pasteboard->setString(*item.textContent);
        break;
    case ClipboardItemType::rtf:
        if (const auto blob = m_store->blobData(item))
            m_pasteboard->setData(*blob, PasteboardType::rtf);
        if (item.textContent)
            m_pasteboard->setString(*item.textContent);
        break;
    case ClipboardItemType::image:
        if (const auto blob = m_store->blobData(item))
            m_pasteboard->setData(*blob, isPNG(*blob) ? PasteboardType::png : PasteboardType::tiff);
        break;
    case ClipboardItemType::file:
        if (const QList<QUrl> urls = FilePathCoding::decode(item.textContent.value_or(QString()));
            !urls.isEmpty())
            m_pasteboard->writeFileURLs(urls);
        break;
    case ClipboardItemType::pdf:
        if (const auto blob = m_store->blobData(item))
            m_pasteboard->setData(*blob, PasteboardType::pdf);
        break;
    }
    if (m_monitor)
        m_monitor->markSelfWrite(m_pasteboard->changeCount());
}

bool PasteService::isPNG(QByteArrayView bytes) {
    static constexpr char signature[] = {'\x89', 'P', 'N', 'G'};
    return bytes.startsWith(QByteArrayView(signature, 4));
}

void PasteService::sendPasteKeystroke() {
    m_keystrokeSender->sendPasteKeystroke();
}
