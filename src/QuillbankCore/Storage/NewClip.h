#pragma once

#include "ClipboardItemType.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One captured clipboard content that is not stored yet.
struct NewClip {
    ClipboardItemType type = ClipboardItemType::text;
    // In UTF-8, the form in which it is stored and hashed: a copied text may be hundreds of
    // megabytes, and it goes from the clipboard to the database without a conversion.
    std::optional<QByteArray> textContent;
    std::optional<QByteArray> blobData;
    std::optional<QString> sourceApp;
    QString contentHash;

    friend bool operator==(const NewClip&, const NewClip&) = default;
};
