#pragma once

// A real history store in a temporary folder, filled with entries at known times, for the panel's
// tests.

#include "TempHistoryStore.h"

#include "Storage/NewClip.h"
#include "UI/Panel/PanelViewModel.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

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
            type, text ? std::optional<QByteArray>(text->toUtf8()) : std::nullopt, std::move(bytes),
            QStringLiteral("org.example.editor"),
            QString::fromLatin1(
                QCryptographicHash::hash(hashed, QCryptographicHash::Sha256).toHex())};
        const QDateTime now =
            QDateTime(QDate(2024, 5, 6), QTime(7, 0), Qt::UTC).addSecs(60 * ++clock);
        return temp.store->add(clip, now);
    }

    ClipboardItem addText(const QString& text) { return add(ClipboardItemType::text, text); }
};

// reload(), then waits for its answer when it did not come within the model's short wait.
inline void reloadNow(PanelViewModel& model) {
    QSignalSpy read(&model, &PanelViewModel::historyRead);
    QSignalSpy failed(&model, &PanelViewModel::readFailed);
    model.reload();
    if (read.isEmpty() && failed.isEmpty()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !read.isEmpty() || !failed.isEmpty(); }, 10000));
    }
}
