#pragma once

#include "PasteboardSnapshot.h"
#include "Storage/NewClip.h"

#include <QByteArrayView>

#include <optional>

class PasteboardContents;

// Reads the clipboard into a snapshot and turns a snapshot into at most one clip of one kind,
// identified by the SHA-256 of its content. Keeps no state.
class PasteboardClassifier final {
public:
    // The five representations, always all read and always in this order: file URLs, plain
    // text, RTF, image (PNG, else TIFF), PDF. Content marked secret is not read at all.
    static PasteboardSnapshot snapshot(PasteboardContents& contents);

    // The first rule that holds makes the clip: files, a non-empty image, a non-empty PDF,
    // non-empty RTF, a non-empty plain text. None for secret or unusable content.
    std::optional<NewClip> classify(const PasteboardSnapshot& snapshot,
                                    const std::optional<QString>& sourceApp) const;

    // 64 lowercase hexadecimal characters. A text's hash is that of its UTF-8 bytes.
    static QString sha256Hex(QByteArrayView bytes);
};
