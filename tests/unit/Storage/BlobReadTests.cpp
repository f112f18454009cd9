#include "BlobDamage.h"
#include "StoreFixture.h"
#include "TestFiles.h"

#include <QFile>

using BlobReadTest = StoreFixture;

TEST_F(BlobReadTest, OnlyTheFileTheStoreWroteIsRead) {
    const QTemporaryDir scratch;
    for (const BlobDamageCase& c : blobDamages) {
        // Other bytes of the right size are the paste's to find, against the content hash.
        if (c.damage == BlobDamage::otherBytes)
            continue;
        SCOPED_TRACE(c.name);
        const QByteArray bytes = QByteArray("%PDF-1.7 ") + c.name;
        const ClipboardItem item = m_store->add(bytesClip(ClipboardItemType::pdf, bytes), at(0));
        ASSERT_EQ(m_store->blobData(item), bytes);
        damageBlob(blobPath(item), item.sizeBytes, c.damage, scratch.path());

        // None of these may block or read past the entry's size (a FIFO, /dev/zero).
        EXPECT_EQ(m_store->openBlob(item), nullptr);
        EXPECT_EQ(m_store->blobData(item), std::nullopt);
    }
}

TEST_F(BlobReadTest, ABlobIsReadOnlyAtTheEntrysSize) {
    const ClipboardItem item = m_store->add(bytesClip(ClipboardItemType::image, "12345"), at(0));
    for (const qint64 size : {4, 6, 0}) {
        ClipboardItem other = item;
        other.sizeBytes = size;
        EXPECT_EQ(m_store->openBlob(other), nullptr) << size;
    }
    const std::unique_ptr<QFile> file = m_store->openBlob(item);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->readAll(), "12345");
}

TEST_F(BlobReadTest, CopyingTheSameContentAgainRepairsADamagedBlob) {
    const QTemporaryDir scratch;
    for (const BlobDamageCase& c : blobDamages) {
        SCOPED_TRACE(c.name);
        const NewClip clip = bytesClip(ClipboardItemType::image, QByteArray("PNG ") + c.name);
        const ClipboardItem item = m_store->add(clip, at(0));
        damageBlob(blobPath(item), item.sizeBytes, c.damage, scratch.path());

        const ClipboardItem refreshed = m_store->add(clip, at(1));

        EXPECT_NE(refreshed.contentPath, item.contentPath);
        EXPECT_EQ(refreshed.sizeBytes, clip.blobData->size());
        EXPECT_EQ(m_store->blobData(refreshed), clip.blobData);
        EXPECT_EQ(m_store->recentItems(1), QList<ClipboardItem>{refreshed});
    }
    // Whatever a link pointed at is left as it was.
    const QStringList targets = QDir(scratch.path()).entryList(QDir::Files);
    EXPECT_FALSE(targets.isEmpty());
    for (const QString& name : targets) {
        const QByteArray target = readFile(scratch.filePath(name));
        EXPECT_TRUE(!target.isEmpty() && target.count('p') == target.size()) << name.toStdString();
    }

    // A row whose size disagrees with its sound file gets a file of the size it records.
    const NewClip clip = bytesClip(ClipboardItemType::pdf, "%PDF-1.4 sound");
    const ClipboardItem item = m_store->add(clip, at(2));
    RawDatabase(databasePath())
        .exec(QStringLiteral("UPDATE clipboardItem SET sizeBytes = 3 WHERE id = '%1'").arg(item.id));
    const ClipboardItem refreshed = m_store->add(clip, at(3));
    EXPECT_EQ(refreshed.sizeBytes, clip.blobData->size());
    EXPECT_EQ(m_store->blobData(refreshed), clip.blobData);
}
