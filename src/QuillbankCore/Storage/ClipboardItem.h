#pragma once

#include "ClipboardItemType.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One history entry, as stored in one row of the "clipboardItem" table. A plain value: changing a
// copy changes nothing on disk until the store writes it. Dates are UTC.
struct ClipboardItem {
    QString id;
    ClipboardItemType type = ClipboardItemType::text;
    std::optional<QString> textContent;
    std::optional<QString> contentPath;
    QString contentHash;
    std::optional<QString> sourceApp;
    QDateTime createdAt;
    std::optional<QDateTime> lastUsedAt;
    qint64 sizeBytes = 0;

    friend bool operator==(const ClipboardItem&, const ClipboardItem&) = default;
};
