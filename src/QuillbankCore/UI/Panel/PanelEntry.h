#pragma once

#include "Storage/ClipboardItemPreview.h"

#include <QByteArray>
#include <QSize>
#include <QString>

// One entry as the panel holds it: never more of its text than the store hands over whole (see
// ClipboardItemPreview), and what the row and the filter need, worked out once per entry away
// from the main thread.
struct PanelEntry {
    ClipboardItemPreview preview;
    // The text, or its start when the text goes on, folded for the filter (SearchFolding).
    QByteArray foldedText;
    // The line count and the number of files of the whole text, once known (for a long text,
    // after it has been read through).
    qint64 lines = 0;
    qint64 files = 0;
    bool countsKnown = false;
    // An image's size as its header gives it; invalid when unknown or unreadable.
    QSize pixelSize;

    const ClipboardItem& item() const { return preview.item; }
    // The text the title is made from: the whole text, or its start.
    const QString& titleText() const {
        return preview.isComplete ? *preview.item.textContent : preview.textPrefix;
    }
    bool hasText() const { return preview.item.textContent || !preview.isComplete; }
};
