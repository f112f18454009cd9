#include "PasteboardClassifier.h"

#include "Capture/RtfPlainTextReader.h"
#include "Platform/PasteboardContents.h"
#include "Platform/PasteboardType.h"
#include "Storage/FilePathCoding.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

namespace {

bool isNonEmpty(const std::optional<QByteArray>& bytes) {
    return bytes && !bytes->isEmpty();
}

bool isMarkedSecret(PasteboardContents& contents) {
    const std::optional<QByteArray> hint = contents.data(PasteboardType::passwordManagerHint);
    if (!hint)
        return false;
    // Password managers write it in any case, some with the C string's NUL at its end.
    QByteArrayView value = QByteArrayView(*hint).trimmed();
    while (value.endsWith('\0'))
        value = value.chopped(1).trimmed();
    return value.compare("secret", Qt::CaseInsensitive) == 0;
}

NewClip textClip(ClipboardItemType type, const QByteArray& text,
                 const std::optional<QString>& sourceApp) {
    return NewClip{type, text, std::nullopt, sourceApp, PasteboardClassifier::sha256Hex(text)};
}

NewClip bytesClip(ClipboardItemType type, std::optional<QByteArray> text, const QByteArray& bytes,
                  const std::optional<QString>& sourceApp) {
    return NewClip{type, std::move(text), bytes, sourceApp, PasteboardClassifier::sha256Hex(bytes)};
}

} // namespace

PasteboardSnapshot PasteboardClassifier::snapshot(PasteboardContents& contents) {
    PasteboardSnapshot snapshot;
    // A password is never read, so it is never held, hashed or stored.
    if (isMarkedSecret(contents)) {
        snapshot.isSecret = true;
        return snapshot;
    }
    snapshot.fileURLs = contents.fileURLs();
    snapshot.string = contents.string();
    snapshot.rtfData = contents.data(PasteboardType::rtf);
    snapshot.imageData = contents.data(PasteboardType::png);
    // A PNG that is offered but empty still counts as the image representation.
    if (!snapshot.imageData)
        snapshot.imageData = contents.data(PasteboardType::tiff);
    snapshot.pdfData = contents.data(PasteboardType::pdf);
    return snapshot;
}

std::optional<NewClip>
PasteboardClassifier::classify(const PasteboardSnapshot& snapshot,
                               const std::optional<QString>& sourceApp) const {
    if (snapshot.isSecret)
        return std::nullopt;
    if (!snapshot.fileURLs.isEmpty())
        return textClip(ClipboardItemType::file, FilePathCoding::encode(snapshot.fileURLs).toUtf8(),
                        sourceApp);
    if (isNonEmpty(snapshot.imageData))
        return bytesClip(ClipboardItemType::image, std::nullopt, *snapshot.imageData, sourceApp);
    if (isNonEmpty(snapshot.pdfData))
        return bytesClip(ClipboardItemType::pdf, std::nullopt, *snapshot.pdfData, sourceApp);
    if (isNonEmpty(snapshot.rtfData)) {
        // The plain text that came with the RTF is the one its source meant, even when empty.
        std::optional<QByteArray> text = snapshot.string;
        if (!text) {
            if (const std::optional<QString> plain =
                    RtfPlainTextReader::plainText(*snapshot.rtfData))
                text = plain->toUtf8();
        }
        return bytesClip(ClipboardItemType::rtf, std::move(text), *snapshot.rtfData, sourceApp);
    }
    if (snapshot.string && !snapshot.string->isEmpty())
        return textClip(ClipboardItemType::text, *snapshot.string, sourceApp);
    return std::nullopt;
}

QString PasteboardClassifier::sha256Hex(QByteArrayView bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    QByteArray hex;
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr))
        hex = QByteArray::fromRawData(reinterpret_cast<const char*>(digest), int(length)).toHex();
    else // only when OpenSSL cannot allocate its context
        hex = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(hex);
}
