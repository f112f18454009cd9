#pragma once

// A history store on real files in a temporary folder, with small helpers to make clips and look
// at the blob folder.

#include "RawDatabase.h"

#include "Storage/BlobStore.h"
#include "Storage/DatabaseConnection.h"
#include "Storage/DatabaseManager.h"
#include "Storage/HistoryStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class StoreFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        openStore();
    }

    // (Re)opens the store; setUp runs on its connection before the store takes it over.
    void openStore(const std::function<void(DatabaseConnection&)>& setUp = {}) {
        m_store.reset();
        auto manager = std::make_unique<DatabaseManager>(databasePath());
        if (setUp)
            manager->dbQueue().inDatabase(setUp);
        m_store = std::make_unique<HistoryStore>(std::move(manager),
                                                 std::make_unique<BlobStore>(blobDirectory()));
    }

    QString databasePath() const { return m_dir.filePath("quillbank.sqlite"); }
    QString blobDirectory() const { return m_dir.filePath("blobs"); }
    QString blobPath(const ClipboardItem& item) const {
        return blobDirectory() + '/' + item.contentPath.value_or("<none>");
    }
    QStringList blobFiles() const {
        return QDir(blobDirectory())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    static QString hashOf(const QByteArray& bytes) {
        return QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    static NewClip
    textClip(const QString& text,
             std::optional<QString> sourceApp = QStringLiteral("org.example.editor")) {
        return NewClip{ClipboardItemType::text, text.toUtf8(), std::nullopt, std::move(sourceApp),
                       hashOf(text.toUtf8())};
    }

    static NewClip bytesClip(ClipboardItemType type, const QByteArray& bytes,
                             std::optional<QString> text = std::nullopt) {
        return NewClip{type, text ? std::optional<QByteArray>(text->toUtf8()) : std::nullopt, bytes,
                       QStringLiteral("org.example.viewer"), hashOf(bytes)};
    }

    // Whole seconds after a fixed instant.
    static QDateTime at(int seconds) {
        return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC).addSecs(seconds);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryStore> m_store;
};
