#pragma once

#include "Storage/ClipboardItem.h"
#include "Storage/ClipboardItemType.h"

#include <QString>

// The two texts a history row shows for an entry. Both are computed on every call in the current
// interface language; nothing is cached.
class ClipboardItemDisplay final {
public:
    ClipboardItemDisplay() = delete;

    // One line: for text and RTF entries the first line of the trimmed text ("item.empty" when
    // that is empty), for file entries the file names joined by ", " ("type.file" when there are
    // none), for images and PDFs the kind's name.
    static QString displayTitle(const ClipboardItem& item);

    // The name of the kind: "type.text", "type.rtf", "type.image", "type.file" or "type.pdf".
    static QString typeLabel(ClipboardItemType type);
    static QString typeLabel(const ClipboardItem& item) { return typeLabel(item.type); }
};
