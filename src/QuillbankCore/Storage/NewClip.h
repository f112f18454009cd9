#pragma once

#include "ClipboardItemType.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One captured clipboard content that is not stored yet.
struct NewClip {
    ClipboardItemType type = ClipboardItemType::text;
    std::optional<QString> textContent;
    std::optional<QByteArray> blobData;
    std::optional<QString> sourceApp;
    QString contentHash;

    friend bool operator==(const NewClip&, const NewClip&) = default;
};
