#pragma once

// A real history store in a temporary folder, filled with entries at known times, for the panel's
// tests.

#include "TempHistoryStore.h"

#include "Storage/NewClip.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>

#include <optional>

struct PanelStore {
    TempHistoryStore temp;
    int clock = 0;

    // Each entry is copied one minute after the one before, so it lists above it.
    ClipboardItem add(ClipboardItemType type, std::optional<QString> text,
                      std::optional<QByteArray> bytes = std::nullopt) {
        QByteArray hashed = bytes ? *bytes : text.value_or(QString()).toUtf8();
        hashed.prepend(QByteArray::number(int(type)));
        const NewClip clip{
            type, std::move(text), std::move(bytes), QStringLiteral("org.example.editor"),
            QString::fromLatin1(
                QCryptographicHash::hash(hashed, QCryptographicHash::Sha256).toHex())};
        const QDateTime now =
            QDateTime(QDate(2024, 5, 6), QTime(7, 0), Qt::UTC).addSecs(60 * ++clock);
        return temp.store->add(clip, now);
    }

    ClipboardItem addText(const QString& text) { return add(ClipboardItemType::text, text); }
};
