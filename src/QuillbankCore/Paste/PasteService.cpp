#include "PasteService.h"

#include "Capture/ClipStoreQueue.h"
#include "Capture/ClipboardMonitor.h"
#include "Capture/PasteboardClassifier.h"
#include "Localization/LocalizationManager.h"
#include "Paste/PasteKeystrokeTable.h"
#include "Platform/AccessibilityTrust.h"
#include "Platform/Pasteboard.h"
#include "Platform/PasteboardType.h"
#include "Platform/Workspace.h"
#include "Storage/FilePathCoding.h"
#include "Storage/HistoryStore.h"

#include <QDateTime>
#include <QTimer>

#include <cstdio>

namespace {

// Long enough for the window manager to have focused the application that was asked to come
// to the front.
constexpr int keystrokeDelayMs = 50;

bool hasBlob(ClipboardItemType type) {
    return type == ClipboardItemType::rtf || type == ClipboardItemType::image ||
           type == ClipboardItemType::pdf;
}

} // namespace

PasteService::PasteService(std::shared_ptr<HistoryStore> store,
                           std::shared_ptr<ClipStoreQueue> storeQueue, ClipboardMonitor* monitor,
                           std::shared_ptr<Pasteboard> pasteboard,
                           std::shared_ptr<Workspace> workspace,
                           std::shared_ptr<PasteKeystrokeSender> keystrokeSender,
                           std::shared_ptr<AccessibilityTrust> trust, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_storeQueue(std::move(storeQueue))
    , m_monitor(monitor)
    , m_pasteboard(std::move(pasteboard))
    , m_workspace(std::move(workspace))
    , m_keystrokeSender(std::move(keystrokeSender))
    , m_trust(std::move(trust)) {}

PasteService::~PasteService() = default;

PasteService::Outcome PasteService::paste(const ClipboardItem& item,
                                          const std::optional<RunningApplication>& previousApp) {
    if (!writeToPasteboard(item)) {
        reportDamaged(item);
        return Outcome::damaged;
    }
    // Another process may hold the database for seconds: the paste does not wait for it.
    m_storeQueue->enqueueMarkUsed(item.id, QDateTime::currentDateTimeUtc());
    if (!m_trust->isTrusted())
        return Outcome::needsAccessibility;
    const std::optional<RunningApplication> target =
        previousApp ? previousApp : m_workspace->frontmostApplication();
    const PasteKeystroke keystroke = PasteKeystrokeTable::forWindow(
        target ? m_workspace->windowClass(target->window) : std::nullopt);
    if (keystroke == PasteKeystroke::shiftInsert)
        m_pasteboard->copyToPrimarySelection();
    if (previousApp)
        m_workspace->activate(*previousApp);
    QTimer::singleShot(keystrokeDelayMs, Qt::PreciseTimer, this,
                       [this, keystroke] { sendPasteKeystroke(keystroke); });
    return Outcome::pasted;
}

bool PasteService::writeToPasteboard(const ClipboardItem& item) {
    std::optional<QByteArray> blob;
    if (hasBlob(item.type)) {
        blob = storedBytes(item);
        if (!blob)
            return false;
    }
    write(item, blob);
    return true;
}

std::optional<QByteArray> PasteService::storedBytes(const ClipboardItem& item) const {
    std::optional<QByteArray> blob = m_store->blobData(item);
    // The size alone lets a file of the right length with other bytes through.
    if (blob && PasteboardClassifier::sha256Hex(*blob) != item.contentHash)
        return std::nullopt;
    return blob;
}

void PasteService::write(const ClipboardItem& item, const std::optional<QByteArray>& blob) {
    m_pasteboard->clearContents();
    switch (item.type) {
    case ClipboardItemType::text:
        if (item.textContent)
            m_pasteboard->setString(*item.textContent);
        break;
    case ClipboardItemType::rtf:
        m_pasteboard->setData(*blob, PasteboardType::rtf);
        if (item.textContent)
            m_pasteboard->setString(*item.textContent);
        break;
    case ClipboardItemType::image:
        m_pasteboard->setData(*blob, isPNG(*blob) ? PasteboardType::png : PasteboardType::tiff);
        break;
    case ClipboardItemType::file:
        if (const QList<QUrl> urls = FilePathCoding::decode(item.textContent.value_or(QString()));
            !urls.isEmpty())
            m_pasteboard->writeFileURLs(urls);
        break;
    case ClipboardItemType::pdf:
        m_pasteboard->setData(*blob, PasteboardType::pdf);
        break;
    }
    if (m_monitor)
        m_monitor->markSelfWrite(m_pasteboard->changeCount());
}

void PasteService::reportDamaged(const ClipboardItem& item) {
    const std::optional<QUrl> file = m_store->blobURL(item);
    std::fprintf(stderr,
                 "quillbank: the entry copied at %s was not pasted: its stored content%s is "
                 "missing or damaged; copy it again to repair it\n",
                 qUtf8Printable(item.createdAt.toString(Qt::ISODate)),
                 file ? qUtf8Printable(QStringLiteral(" (%1)").arg(file->toLocalFile())) : "");
    emit entryDamaged(LocalizationManager::shared().string(QStringLiteral("paste.damaged")));
}

bool PasteService::isPNG(QByteArrayView bytes) {
    static constexpr char signature[] = {'\x89', 'P', 'N', 'G'};
    return bytes.startsWith(QByteArrayView(signature, 4));
}

void PasteService::sendPasteKeystroke(PasteKeystroke keystroke) {
    m_keystrokeSender->sendPasteKeystroke(keystroke);
}
