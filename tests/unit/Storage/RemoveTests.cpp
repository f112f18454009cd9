// Removing one entry or the whole history: the rows go, and the blob files only once no committed
// row names them.
#include "StoreFixture.h"
#include "TestFiles.h"

#include <QFile>

class RemoveTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        image = m_store->add(bytesClip(ClipboardItemType::image, "image bytes"), at(0));
        pdf = m_store->add(bytesClip(ClipboardItemType::pdf, "pdf bytes"), at(1));
        text = m_store->add(textClip("a password copied by mistake"), at(2));
    }

    // Every deletion from the table fails, as a disk error in the commit would.
    void failEveryDelete() {
        RawDatabase(databasePath())
            .exec("CREATE TRIGGER refuse BEFORE DELETE ON clipboardItem "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    ClipboardItem image, pdf, text;
};

TEST_F(RemoveTest, OneEntryGoesWithItsBlobFileAndNothingElse) {
    EXPECT_TRUE(m_store->remove(image.id));

    EXPECT_EQ(m_store->recentItems(), QList<ClipboardItem>({text, pdf}));
    EXPECT_EQ(blobFiles(), QStringList({*pdf.contentPath}));

    // A text entry has no file; an unknown id (or one already removed) changes nothing.
    EXPECT_TRUE(m_store->remove(text.id));
    EXPECT_FALSE(m_store->remove(text.id));
    EXPECT_FALSE(m_store->remove(QStringLiteral("NO-SUCH-ID")));
    EXPECT_EQ(m_store->recentItems(), QList<ClipboardItem>({pdf}));
    EXPECT_EQ(blobFiles(), QStringList({*pdf.contentPath}));
}

TEST_F(RemoveTest, AllEntriesGoWithEveryBlobFile) {
    EXPECT_EQ(m_store->count(), 3);
    EXPECT_EQ(m_store->removeAll(), 3);

    EXPECT_EQ(m_store->count(), 0);
    EXPECT_TRUE(m_store->recentItems().isEmpty());
    EXPECT_EQ(blobFiles(), QStringList());
    EXPECT_EQ(m_store->removeAll(), 0);

    // The history goes on as before.
    const ClipboardItem again = m_store->add(bytesClip(ClipboardItemType::image, "image bytes"), at(5));
    EXPECT_EQ(m_store->recentItems(), QList<ClipboardItem>({again}));
    EXPECT_TRUE(QFile::exists(blobPath(again)));
}

TEST_F(RemoveTest, AFailedDeletionKeepsTheRowsAndTheirFiles) {
    failEveryDelete();
    const QStringList filesBefore = blobFiles();

    EXPECT_ANY_THROW(m_store->remove(image.id));
    EXPECT_ANY_THROW(m_store->removeAll());

    EXPECT_EQ(m_store->recentItems(), QList<ClipboardItem>({text, pdf, image}));
    EXPECT_EQ(blobFiles(), filesBefore);
    EXPECT_EQ(m_store->blobData(image), QByteArray("image bytes"));
}

TEST_F(RemoveTest, RemovedTextDoesNotStayInTheDatabaseFiles) {
    const QByteArray secret = "a password copied by mistake";
    ASSERT_TRUE(readDatabaseFiles(databasePath()).contains(secret));
    EXPECT_TRUE(m_store->remove(text.id));
    // While the store is open, in its file and in its log.
    EXPECT_FALSE(readDatabaseFiles(databasePath()).contains(secret));
    const ClipboardItem other = m_store->add(textClip("another secret worth forgetting"), at(3));
    EXPECT_EQ(m_store->removeAll(), 3);
    EXPECT_FALSE(readDatabaseFiles(databasePath()).contains("another secret worth forgetting"));
    m_store.reset();

    const QByteArray bytes = readDatabaseFiles(databasePath());
    EXPECT_FALSE(bytes.contains(secret));
    EXPECT_FALSE(bytes.contains("another secret worth forgetting"));
}
