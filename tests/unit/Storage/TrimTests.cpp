#include "StoreFixture.h"
#include "TestFiles.h"

#include "Storage/DatabaseError.h"
#include "Storage/RowDecodingError.h"

#include <QFile>

#include <sqlite3.h>

#include <tuple>
#include <vector>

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

    // The store's commits: how many, and whether `file` was still there at each once it is set.
    struct CommitWatch {
        QString file;
        int commits = 0;
        QList<bool> existedAtCommit;
    };

    // Reopens the store with `watch` told of every commit of its connection.
    void watchCommits(CommitWatch& watch) {
        openStore([&](DatabaseConnection& c) {
            sqlite3_commit_hook(
                c.handle(),
                [](void* context) {
                    auto* w = static_cast<CommitWatch*>(context);
                    ++w->commits;
                    if (!w->file.isEmpty())
                        w->existedAtCommit.append(QFile::exists(w->file));
                    return 0;
                },
                &watch);
        });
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

    m_store->enforceLimit(1);
    EXPECT_EQ(blobFiles().size(), 1);
}

// Dates as SQL literals, rows inserted in table order; `removed` is what the rule gives: the
// oldest of copy and use go first, equal ones in table order.
struct TrimCase {
    const char* name;
    std::vector<std::tuple<const char*, const char*, const char*>>
        rows; // id, createdAt, lastUsedAt
    qint64 limit;
    QStringList removed;
};

void PrintTo(const TrimCase& c, std::ostream* os) {
    *os << c.name;
}

class TrimRuleTest : public TrimTest, public testing::WithParamInterface<TrimCase> {};

TEST_P(TrimRuleTest, RemovesWhatTheRuleGives) {
    const TrimCase& c = GetParam();
    RawDatabase raw(databasePath());
    QStringList all;
    for (const auto& [id, created, used] : c.rows) {
        raw.exec(QStringLiteral("INSERT INTO clipboardItem VALUES ('%1', 'text', 't', 'f%1', "
                                "'h%1', NULL, %2, %3, 1)")
                     .arg(id, created, used));
        all.append(id);
    }
    // The files of the removed rows go, and only they.
    for (const QString& id : all)
        writeFile(blobDirectory() + "/f" + id, id.toUtf8());

    m_store->enforceLimit(c.limit);

    QStringList kept = raw.rows("SELECT id FROM clipboardItem");
    QStringList removed;
    for (const QString& id : all) {
        if (!kept.contains(id))
            removed.append(id);
    }
    EXPECT_EQ(removed, c.removed);
    QStringList keptFiles;
    for (const QString& id : kept)
        keptFiles.append("f" + id);
    keptFiles.sort();
    EXPECT_EQ(blobFiles(), keptFiles);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimRuleTest,
    testing::Values(
        TrimCase{"OneMillisecondDecides",
                 {{"A", "'2024-01-01 00:00:00.001'", "NULL"},
                  {"B", "'2024-01-01 00:00:00.000'", "NULL"},
                  {"C", "'2024-01-01 00:00:00.002'", "NULL"}},
                 2,
                 {"B"}},
        TrimCase{"ALaterUseProtectsAnOldCopy",
                 {{"A", "'2024-01-01 00:00:00.000'", "'2024-01-01 00:00:05.000'"},
                  {"B", "'2024-01-01 00:00:01.000'", "NULL"},
                  {"C", "'2024-01-01 00:00:02.000'", "NULL"}},
                 2,
                 {"B"}},
        TrimCase{"AnEarlierUseCountsForNothing",
                 {{"A", "'2024-01-01 00:00:03.000'", "'2024-01-01 00:00:00.000'"},
                  {"B", "'2024-01-01 00:00:01.000'", "NULL"}},
                 1,
                 {"B"}},
        TrimCase{"AUseTyingAnotherCopyGoesInTableOrder",
                 {{"B", "'2024-01-01 00:00:02.000'", "NULL"},
                  {"A", "'2024-01-01 00:00:00.000'", "'2024-01-01 00:00:02.000'"},
                  {"C", "'2024-01-01 00:00:01.000'", "NULL"},
                  {"D", "'2024-01-01 00:00:03.000'", "NULL"}},
                 1,
                 {"B", "A", "C"}},
        TrimCase{"LimitZeroAndBelowKeepNothing",
                 {{"A", "'2024-01-01 00:00:00.000'", "NULL"},
                  {"B", "'2024-01-01 00:00:01.000'", "'2024-01-01 00:00:02.000'"}},
                 -5,
                 {"A", "B"}},
        // Written by other programs: ordered by the instants they stand for, not as values.
        TrimCase{"DatesInOtherFormsOrderAsInstants",
                 {{"A", "1704067200", "NULL"},                  // 00:00 UTC, in seconds
                  {"B", "'2023-12-31T23:00:00-02:00'", "NULL"}, // 01:00 UTC
                  {"C", "'2024-01-01 00:30:00.000'", "NULL"}},
                 1,
                 {"A", "C"}},
        TrimCase{"AnotherFormTiesInTableOrder",
                 {{"A", "'2024-01-01 00:00:01.000'", "NULL"},
                  {"B", "'2024-01-01T00:00:00Z'", "NULL"},
                  {"C", "'2024-01-01 00:00:00.000'", "NULL"}},
                 1,
                 {"B", "C"}},
        TrimCase{"AUseInAnotherFormCounts",
                 {{"A", "'2024-01-01 00:00:00.000'", "1704070800"}, // used at 01:00 UTC
                  {"B", "'2024-01-01 00:30:00.000'", "NULL"}},
                 1,
                 {"B"}}),
    [](const testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

TEST_F(TrimTest, ATrimBeyondTheLimitDoesNotReadEveryRow) {
    // Virtual machine steps of every statement the trim runs: a measure of its work that no busy
    // machine changes.
    sqlite3* handle = nullptr;
    openStore([&](DatabaseConnection& c) { handle = c.handle(); });
    const auto trimSteps = [&](int rows) {
        RawDatabase raw(databasePath());
        raw.exec("DELETE FROM clipboardItem");
        raw.exec(QStringLiteral(
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                     "INSERT INTO clipboardItem SELECT 'id' || i, 'text', 'text ' || i, NULL, "
                     "'hash' || i, NULL, strftime('%Y-%m-%d %H:%M:%f', 1704067200 + i, "
                     "'unixepoch'), NULL, 6 FROM n")
                     .arg(rows));
        for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s;
             s = sqlite3_next_stmt(handle, s))
            sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 1);
        m_store->enforceLimit(rows - 1);
        int steps = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s;
             s = sqlite3_next_stmt(handle, s))
            steps += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 1);
        EXPECT_EQ(raw.value("SELECT min(id) FROM clipboardItem WHERE id <> 'id1'"), "id10");
        EXPECT_EQ(raw.value("SELECT count(*) FROM clipboardItem WHERE id = 'id1'"), "0");
        return steps;
    };
    const int small = trimSteps(100);
    const int large = trimSteps(3000);
    EXPECT_LT(large, small * 2) << small << " steps at 100 rows, " << large << " at 3000";
}

TEST_F(TrimTest, ACaptureCommitsItsAddAndItsTrimTogether) {
    CommitWatch watch;
    watchCommits(watch);
    const ClipboardItem doomed = m_store->add(bytesClip(ClipboardItemType::image, "old"), at(0));
    const QList<ClipboardItem> texts = addTexts(2, 1);
    watch.file = blobPath(doomed);
    watch.commits = 0;

    const QString added = m_store->addAndEnforceLimit(textClip("new"), at(5), 3);

    EXPECT_EQ(watch.commits, 1);
    EXPECT_EQ(watch.existedAtCommit, QList<bool>({true}));
    EXPECT_FALSE(QFile::exists(watch.file));
    EXPECT_EQ(
        m_store->recentItems(),
        QList<ClipboardItem>({m_store->item(added).value_or(ClipboardItem()), texts[1], texts[0]}));
}

TEST_F(TrimTest, ACaptureWhoseTrimFailsIsKept) {
    const ClipboardItem first = m_store->add(bytesClip(ClipboardItemType::image, "1"), at(0));
    addTexts(2, 1);
    RawDatabase raw(databasePath());
    raw.exec("CREATE TRIGGER refuse BEFORE DELETE ON clipboardItem "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QString added = m_store->addAndEnforceLimit(textClip("new"), at(5), 1);
    const QList<ClipboardItem> items = m_store->recentItems();
    EXPECT_EQ(items.size(), 4);
    EXPECT_EQ(items.value(0).id, added);
    EXPECT_EQ(items.value(0).textContent, "new");
    EXPECT_TRUE(QFile::exists(blobPath(first)));

    raw.exec("DROP TRIGGER refuse");
    m_store->addAndEnforceLimit(textClip("newer"), at(6), 1);
    EXPECT_EQ(m_store->recentItems().size(), 1);
    EXPECT_FALSE(QFile::exists(blobPath(first)));
}

TEST_F(TrimTest, TrimmedTextLeavesTheFile) {
    const QByteArray secret = "correct horse battery staple 4711";
    m_store->add(textClip(QString::fromLatin1(secret)), at(0));
    ASSERT_TRUE(readDatabaseFiles(databasePath()).contains(secret));
    for (int i = 1; i <= 3; ++i)
        m_store->addAndEnforceLimit(textClip(QStringLiteral("later %1").arg(i)), at(i), 2);
    EXPECT_FALSE(readDatabaseFiles(databasePath()).contains(secret));
}

TEST_F(TrimTest, FilesAreRemovedOnlyAfterTheCommit) {
    CommitWatch watch;
    watchCommits(watch);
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
