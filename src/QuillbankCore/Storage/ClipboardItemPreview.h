#pragma once

#include "ClipboardItem.h"

#include <QString>

// An entry as a list of the history shows it, without the whole of a long text. When
// `isComplete`, `item` is the entry as stored. Otherwise its text is longer than the list asked
// to hold: `item.textContent` is absent, `textPrefix` holds the text's first characters, and the
// columns stored after the text (contentPath, contentHash, sourceApp, lastUsedAt, sizeBytes) are
// left unread, since reaching them means reading through the whole text.
struct ClipboardItemPreview {
    ClipboardItem item;
    bool isComplete = true;
    QString textPrefix;
    // The UTF-8 length of the whole text; 0 without one.
    qint64 textBytes = 0;

    friend bool operator==(const ClipboardItemPreview&, const ClipboardItemPreview&) = default;
};
