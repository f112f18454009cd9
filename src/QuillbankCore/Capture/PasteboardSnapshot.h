#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <optional>

// One read of the clipboard representations that the history keeps. The bytes are the
// clipboard's own, unchanged. Built by PasteboardClassifier::snapshot(), classified, dropped.
struct PasteboardSnapshot {
    // In UTF-8.
    std::optional<QByteArray> string{};
    std::optional<QByteArray> rtfData{};
    // The PNG bytes, else the TIFF bytes.
    std::optional<QByteArray> imageData{};
    QList<QUrl> fileURLs{};
    std::optional<QByteArray> pdfData{};
    // A password manager marked the content secret; none of it was read.
    bool isSecret = false;
};
