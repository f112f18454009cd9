#include "StoreFixture.h"
#include "TestFiles.h"

#include "Storage/DatabaseError.h"
#include "Storage/RowDecodingError.h"

#include <QFile>

#include <sqlite3.h>

namespace {

// Every statement the connection starts, as written (placeholders unexpanded).
int traceStatement(unsigned, void* context, void* statement, void*) {
    static_cast<QStringList*>(context)->append(
        QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
    return 0;
}

const QString candidateQuery =
    QStringLiteral("SELECT id, contentPath, createdAt, lastUsedAt FROM clipboardItem");

} // namespace

class TrimTest : public StoreFixture {
protected:
    // Copied one second apart, from `first` seconds on.
    QList<ClipboardItem> addTexts(int count, int first = 0) {
        QList<ClipboardItem> items;
        for (int i = 0; i < count; ++i)
            items.append(m_store->add(textClip(QStringLiteral("text %1").arg(i)), at(first + i)));
        return items;
    }
};

TEST_F(TrimTest, KeepsTheMostRecentlyCopiedOrUsedEntries) {
    const ClipboardItem oldImage =
        m_store->add(bytesClip(ClipboardItemType::image, "old image"), at(0));
    const ClipboardItem oldPdf = m_store->add(bytesClip(ClipboardItemType::pdf, "old pdf"), at(1));
    const QList<ClipboardItem> texts = addTexts(3, 2);
    m_store->markUsed(oldPdf.id, at(10));

    m_store->enforceLimit(3);

    // The pasted old entry survives, still listed by its copy time.
    ClipboardItem usedPdf = oldPdf;
    usedPdf.lastUsedAt = at(10);
    EXPECT_EQ(m_store->recentItems(), QList<ClipboardItem>({texts[2], texts[1], usedPdf}));
    EXPECT_FALSE(m_store->recentItems().contains(texts[0]));
    EXPECT_EQ(blobFiles(), QStringList({*oldPdf.contentPath}));
    EXPECT_FALSE(QFile::exists(blobPath(oldImage)));
}

TEST_F(TrimTest, EqualRecenciesGoInTheOrderTheRowsAreRead) {
    RawDatabase raw(databasePath());
    for (const char* id : {"ZZZ", "MMM", "AAA"}) {
        raw.exec(QStringLiteral("INSERT INTO clipboardItem VALUES ('%1', 'text', 't', NULL, 'h%1', "
                                "NULL, '2024-01-01 00:00:00.000', NULL, 1)")
                     .arg(id));
    }
    ASSERT_EQ(raw.rows(candidateQuery).value(0).section('|', 0, 0), "ZZZ");
    m_store->enforceLimit(1);
    EXPECT_EQ(raw.rows("SELECT id FROM clipboardItem"), QStringList({"AAA"}));
}

TEST_F(TrimTest, WithinTheLimitOnlyCountsAndTouchesNothing) {
    QStringList statements;
    openStore([&](DatabaseConnection& c) {
        sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, traceStatement, &statements);
    });
    m_store->add(bytesClip(ClipboardItemType::image, "a"), at(0));
    m_store->add(bytesClip(ClipboardItemType::image, "b"), at(1));
    for (qint64 limit : {2, 3, 10000}) {
        statements.clear();
        m_store->enforceLimit(limit);
        EXPECT_EQ(statements, QStringList({"BEGIN IMMEDIATE TRANSACTION",
                                           "SELECT COUNT(*) AS count FROM \"clipboardItem\"",
                                           "COMMIT TRANSACTION"}))
            << limit;
    }
    EXPECT_EQ(m_store->recentItems().size(), 2);
    EXPECT_EQ(blobFiles().size(), 2);

    statements.clear();
    m_store->enforceLimit(1);
    EXPECT_TRUE(statements.contains(candidateQuery));
    EXPECT_TRUE(statements.contains("DELETE FROM clipboardItem WHERE id = ?"));
    EXPECT_EQ(blobFiles().size(), 1);
}

TEST_F(TrimTest, FilesAreRemovedOnlyAfterTheCommit) {
    struct Watch {
        QString file;
        QList<bool> existedAtCommit;
    } watch;
    openStore([&](DatabaseConnection& c) {
        sqlite3_commit_hook(
            c.handle(),
            [](void* context) {
                auto* w = static_cast<Watch*>(context);
                if (!w->file.isEmpty())
                    w->existedAtCommit.append(QFile::exists(w->file));
                return 0;
            },
            &watch);
    });
    const ClipboardItem doomed = m_store->add(bytesClip(ClipboardItemType::image, "old"), at(0));
    m_store->add(bytesClip(ClipboardItemType::image, "new"), at(1));
    watch.file = blobPath(doomed);
    m_store->enforceLimit(1);
    EXPECT_EQ(watch.existedAtCommit, QList<bool>({true}));
    EXPECT_FALSE(QFile::exists(watch.file));
}

TEST_F(TrimTest, AFileAlreadyGoneIsNoError) {
    const ClipboardItem doomed = m_store->add(bytesClip(ClipboardItemType::pdf, "old"), at(0));
    const ClipboardItem kept = m_store->add(textClip("new"), at(1));
    ASSERT_TRUE(QFile::remove(blobPath(doomed)));
    EXPECT_NO_THROW(m_store->enforceLimit(1));
    EXPECT_EQ(m_store->recentItems(), QList<ClipboardItem>({kept}));
}

TEST_F(TrimTest, AFailingDeleteRemovesNoRowAndNoFile) {
    const ClipboardItem first = m_store->add(bytesClip(ClipboardItemType::image, "1"), at(0));
    const QList<ClipboardItem> texts = addTexts(2);
    RawDatabase raw(databasePath());
    raw.exec("CREATE TRIGGER refuse BEFORE DELETE ON clipboardItem WHEN old.type = 'text' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The image goes first and the text after it fails: the image's deletion is rolled back too.
    EXPECT_THROW(m_store->enforceLimit(1), DatabaseError);
    EXPECT_EQ(m_store->recentItems().size(), 3);
    EXPECT_TRUE(QFile::exists(blobPath(first)));
}

TEST_F(TrimTest, NamesOutsideTheBlobFolderAreNeverRemoved) {
    writeFile(m_dir.filePath("outside"), "private");
    ASSERT_TRUE(QDir(blobDirectory()).mkdir("a"));
    writeFile(blobDirectory() + "/a/b", "nested");
    RawDatabase raw(databasePath());
    int row = 0;
    for (const char* name : {"../outside", "a/b", "a", ".", "..", ""}) {
        raw.exec(QStringLiteral("INSERT INTO clipboardItem VALUES ('%1', 'image', NULL, '%2', "
                                "'h%1', NULL, '2024-01-01 00:00:00.000', NULL, 1)")
                     .arg(row++)
                     .arg(QString::fromUtf8(name)));
    }
    m_store->enforceLimit(0);
    EXPECT_EQ(raw.value("SELECT count(*) FROM clipboardItem"), "0");
    EXPECT_EQ(readFile(m_dir.filePath("outside")), "private");
    EXPECT_EQ(readFile(blobDirectory() + "/a/b"), "nested");
    EXPECT_TRUE(QFileInfo(blobDirectory()).isDir());
}

TEST_F(TrimTest, ARowWithAnUnreadableDateStopsTheTrimWithoutDeleting) {
    addTexts(2);
    RawDatabase raw(databasePath());
    raw.exec("INSERT INTO clipboardItem VALUES ('X', 'text', 'x', NULL, 'hx', NULL, "
             "'some day', NULL, 1)");
    EXPECT_THROW(m_store->enforceLimit(1), RowDecodingError);
    EXPECT_EQ(raw.value("SELECT count(*) FROM clipboardItem"), "3");
}
