#include "RawDatabase.h"
#include "TestFiles.h"

#include "Storage/DatabaseError.h"
#include "Storage/DatabaseManager.h"
#include "Storage/DatabaseRow.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

const QString expectedTableSql = QStringLiteral(
    "CREATE TABLE \"clipboardItem\" (\"id\" TEXT PRIMARY KEY NOT NULL, \"type\" TEXT NOT NULL, "
    "\"textContent\" TEXT, \"contentPath\" TEXT, \"contentHash\" TEXT NOT NULL UNIQUE, "
    "\"sourceApp\" TEXT, \"createdAt\" DATETIME NOT NULL, \"lastUsedAt\" DATETIME, "
    "\"sizeBytes\" INTEGER NOT NULL)");
const QString expectedIndexSql = QStringLiteral(
    "CREATE INDEX \"idx_clipboardItem_createdAt\" ON \"clipboardItem\"(\"createdAt\")");

// The indexes added by the second migration, as SQLite keeps them (sorted by name).
const QStringList trimIndexRows = {
    "index|idx_clipboardItem_otherDateForms|clipboardItem|CREATE INDEX "
    "\"idx_clipboardItem_otherDateForms\" ON \"clipboardItem\"(\"createdAt\") WHERE "
    "\"createdAt\" IS NOT strftime('%Y-%m-%d %H:%M:%f', julianday(\"createdAt\")) OR "
    "substr(\"createdAt\", 1, 4) = '0000' OR \"lastUsedAt\" IS NOT strftime('%Y-%m-%d "
    "%H:%M:%f', julianday(\"lastUsedAt\")) OR substr(\"lastUsedAt\", 1, 4) = '0000'",
    "index|idx_clipboardItem_recency|clipboardItem|CREATE INDEX \"idx_clipboardItem_recency\" "
    "ON \"clipboardItem\"(max(\"createdAt\", coalesce(\"lastUsedAt\", \"createdAt\")))",
};

const QStringList appliedMigrations = {"v1_createClipboardItem", "v2_indexClipboardItemRecency"};

class DatabaseManagerTest : public testing::Test {
protected:
    QString path() const { return m_dir.filePath("quillbank.sqlite"); }

    qint64 rowCount(DatabaseManager& manager) {
        return manager.dbQueue().read([](DatabaseConnection& connection) {
            qint64 count = -1;
            connection.query(QStringLiteral("SELECT COUNT(*) AS n FROM clipboardItem"), {},
                             [&](const DatabaseRow& row) { count = row.int64("n"); });
            return count;
        });
    }

    QTemporaryDir m_dir;
};

void insertText(DatabaseConnection& connection, const QString& id) {
    connection.execute(
        QStringLiteral("INSERT INTO clipboardItem (id, type, contentHash, "
                       "createdAt, sizeBytes) VALUES (?, 'text', ?, ?, 0)"),
        {id, id + QStringLiteral("-hash"), QStringLiteral("2024-01-02 03:04:05.000")});
}

} // namespace

TEST_F(DatabaseManagerTest, FirstOpenCreatesTheSchemaAndSecondOpenChangesNothing) {
    ASSERT_FALSE(QFile::exists(path()));
    { DatabaseManager first(path()); }
    RawDatabase raw(path());
    const QStringList schema = raw.schema();
    EXPECT_EQ(schema, QStringList({
                          "table|clipboardItem|clipboardItem|" + expectedTableSql,
                          "index|idx_clipboardItem_createdAt|clipboardItem|" + expectedIndexSql,
                      }) + trimIndexRows +
                          QStringList({
                              "table|quillbank_migrations|quillbank_migrations|CREATE TABLE "
                              "quillbank_migrations (identifier TEXT NOT NULL PRIMARY KEY)",
                              "index|sqlite_autoindex_clipboardItem_1|clipboardItem|NULL",
                              "index|sqlite_autoindex_clipboardItem_2|clipboardItem|NULL",
                              "index|sqlite_autoindex_quillbank_migrations_1|quillbank_migrations|"
                              "NULL",
                          }));
    EXPECT_EQ(raw.rows("SELECT identifier FROM quillbank_migrations"), appliedMigrations);
    // The unique index on the content hash is the one the look-up by hash uses.
    EXPECT_EQ(raw.value("SELECT name FROM pragma_index_list('clipboardItem') WHERE \"unique\" "
                        "AND name IN (SELECT il.name FROM pragma_index_list('clipboardItem') il, "
                        "pragma_index_info(il.name) ii WHERE ii.name = 'contentHash')"),
              "sqlite_autoindex_clipboardItem_2");
    const QString versionBefore = raw.value("PRAGMA schema_version");

    { DatabaseManager second(path()); }
    EXPECT_EQ(raw.schema(), schema);
    EXPECT_EQ(raw.value("PRAGMA schema_version"), versionBefore);
    EXPECT_EQ(raw.rows("SELECT identifier FROM quillbank_migrations"), appliedMigrations);
    EXPECT_EQ(raw.value("PRAGMA journal_mode"), "wal");
}

// A copy once recorded survives a power loss: every commit is synced before it returns, in the
// write-ahead log and in the rollback journal that serves when the log cannot be switched on
// (here because another connection is reading the file while the history opens).
TEST_F(DatabaseManagerTest, EveryCommitIsSyncedInEitherJournalMode) {
    { DatabaseManager first(path()); }
    const struct {
        const char* journalMode;
        bool readerWhileOpening;
    } cases[] = {{"wal", false}, {"delete", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.journalMode);
        RawDatabase other(path());
        if (c.readerWhileOpening) {
            other.exec("PRAGMA journal_mode = DELETE");
            other.exec("BEGIN");
            other.value("SELECT count(*) FROM clipboardItem");
        }
        DatabaseManager manager(path());
        if (c.readerWhileOpening)
            other.exec("COMMIT");
        manager.dbQueue().inDatabase([&](DatabaseConnection& connection) {
            connection.query(QStringLiteral("PRAGMA journal_mode"), {}, [&](const DatabaseRow& row) {
                EXPECT_EQ(row.text("journal_mode"), c.journalMode);
            });
            connection.query(QStringLiteral("PRAGMA synchronous"), {}, [](const DatabaseRow& row) {
                EXPECT_EQ(row.int64("synchronous"), 2); // FULL
            });
        });
        manager.dbQueue().write([](DatabaseConnection& connection) { insertText(connection, "A"); });
        EXPECT_EQ(rowCount(manager), 1);
        manager.dbQueue().write(
            [](DatabaseConnection& connection) { connection.execute("DELETE FROM clipboardItem"); });
    }
}

TEST_F(DatabaseManagerTest, ATableWithoutItsMigrationRecordFailsAndIsLeftAlone) {
    {
        RawDatabase raw(path());
        raw.exec("CREATE TABLE clipboardItem (id TEXT, note TEXT)");
        raw.exec("INSERT INTO clipboardItem VALUES ('1', 'kept'), ('2', 'kept too')");
    }
    try {
        DatabaseManager manager(path());
        FAIL() << "opened a database whose table has no migration record";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_ERROR);
        EXPECT_TRUE(error.message().contains("already exists")) << error.what();
        EXPECT_EQ(error.sql(), expectedTableSql);
    }
    RawDatabase raw(path());
    EXPECT_EQ(raw.rows("SELECT * FROM clipboardItem"), QStringList({"1|kept", "2|kept too"}));
    EXPECT_EQ(raw.value("SELECT sql FROM sqlite_master WHERE name = 'clipboardItem'"),
              "CREATE TABLE clipboardItem (id TEXT, note TEXT)");
    EXPECT_EQ(raw.value("SELECT count(*) FROM quillbank_migrations"), "0");
    EXPECT_EQ(raw.value("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = "
                        "'idx_clipboardItem_createdAt'"),
              "0");
    EXPECT_EQ(raw.value("PRAGMA journal_mode"), "delete");
}

TEST_F(DatabaseManagerTest, RecordedMigrationsAreNotRunAgainAndUnknownOnesStay) {
    {
        RawDatabase raw(path());
        raw.exec("CREATE TABLE quillbank_migrations (identifier TEXT NOT NULL PRIMARY KEY)");
        raw.exec("INSERT INTO quillbank_migrations VALUES ('v1_createClipboardItem'), "
                 "('v2_indexClipboardItemRecency'), ('v9_fromTheFuture')");
    }
    DatabaseManager manager(path());
    RawDatabase raw(path());
    EXPECT_EQ(raw.rows("SELECT identifier FROM quillbank_migrations ORDER BY identifier"),
              appliedMigrations + QStringList({"v9_fromTheFuture"}));
    // No table was created: the store's statements fail later.
    EXPECT_EQ(raw.value("SELECT count(*) FROM sqlite_master WHERE name = 'clipboardItem'"), "0");
    EXPECT_THROW(rowCount(manager), DatabaseError);
}

TEST_F(DatabaseManagerTest, AHistoryFromBeforeTheTrimIndexesGetsThemAndKeepsItsRows) {
    {
        RawDatabase raw(path());
        raw.exec("CREATE TABLE quillbank_migrations (identifier TEXT NOT NULL PRIMARY KEY)");
        raw.exec("INSERT INTO quillbank_migrations VALUES ('v1_createClipboardItem')");
        raw.exec(expectedTableSql);
        raw.exec(expectedIndexSql);
        raw.exec("INSERT INTO clipboardItem VALUES ('A', 'text', 'kept', NULL, 'h', NULL, "
                 "'2024-01-02 03:04:05.000', NULL, 4)");
    }
    { DatabaseManager manager(path()); }
    RawDatabase raw(path());
    EXPECT_EQ(raw.rows("SELECT identifier FROM quillbank_migrations ORDER BY identifier"),
              appliedMigrations);
    EXPECT_EQ(raw.rows("SELECT id, textContent FROM clipboardItem"), QStringList({"A|kept"}));
    QStringList indexes = raw.schema().filter("|idx_clipboardItem_");
    EXPECT_EQ(indexes,
              QStringList({"index|idx_clipboardItem_createdAt|clipboardItem|" + expectedIndexSql}) +
                  trimIndexRows);
}

TEST_F(DatabaseManagerTest, AFileThatIsNotADatabaseFailsAndIsNotTouched) {
    const QByteArray content = "these are my notes, not a database\n";
    writeFile(path(), content);
    try {
        DatabaseManager manager(path());
        FAIL() << "opened a text file as a database";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_NOTADB);
    }
    EXPECT_EQ(readFile(path()), content);
}

TEST_F(DatabaseManagerTest, AMissingFolderFailsTheOpen) {
    EXPECT_THROW(DatabaseManager(m_dir.filePath("missing/quillbank.sqlite")), DatabaseError);
}

TEST_F(DatabaseManagerTest, AWriteBlockThatThrowsLeavesTheDatabaseAsItWas) {
    DatabaseManager manager(path());
    manager.dbQueue().write([](DatabaseConnection& c) { insertText(c, "A"); });
    EXPECT_THROW(manager.dbQueue().write([](DatabaseConnection& c) {
        insertText(c, "B");
        throw std::runtime_error("block failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(rowCount(manager), 1);
    // The connection is usable again, outside any transaction.
    manager.dbQueue().write([](DatabaseConnection& c) { insertText(c, "C"); });
    EXPECT_EQ(rowCount(manager), 2);
    EXPECT_FALSE(
        manager.dbQueue().inDatabase([](DatabaseConnection& c) { return c.isInTransaction(); }));
}

TEST_F(DatabaseManagerTest, AReadBlockCannotWrite) {
    DatabaseManager manager(path());
    try {
        manager.dbQueue().read([](DatabaseConnection& c) { insertText(c, "A"); });
        FAIL() << "a read block wrote";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_READONLY);
        EXPECT_TRUE(error.sql().startsWith("INSERT INTO clipboardItem"));
        EXPECT_EQ(error.arguments().value(0), DatabaseValue(QStringLiteral("A")));
    }
    EXPECT_EQ(rowCount(manager), 0);
    // Query-only ends with the block.
    manager.dbQueue().write([](DatabaseConnection& c) { insertText(c, "B"); });
    EXPECT_EQ(rowCount(manager), 1);
}

TEST_F(DatabaseManagerTest, AWriteWhoseTransactionSQLiteEndedIsReportedAsAborted) {
    DatabaseManager manager(path());
    try {
        manager.dbQueue().write([](DatabaseConnection& c) {
            insertText(c, "A");
            c.execute(QStringLiteral("ROLLBACK TRANSACTION"));
        });
        FAIL() << "an ended transaction was reported as committed";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.extendedResultCode(), SQLITE_ABORT);
        EXPECT_EQ(error.message(), "Transaction was aborted");
    }
    EXPECT_EQ(rowCount(manager), 0);
}

TEST_F(DatabaseManagerTest, ConnectionIsSetUpAsTheHistoryNeeds) {
    DatabaseManager manager(path());
    manager.dbQueue().inDatabase([](DatabaseConnection& c) {
        int value = -1;
        sqlite3_db_config(c.handle(), SQLITE_DBCONFIG_DQS_DML, -1, &value);
        EXPECT_EQ(value, 0);
        sqlite3_db_config(c.handle(), SQLITE_DBCONFIG_DQS_DDL, -1, &value);
        EXPECT_EQ(value, 0);
        c.query(QStringLiteral("PRAGMA foreign_keys"), {},
                [](const DatabaseRow& row) { EXPECT_EQ(row.int64("foreign_keys"), 1); });
        c.query(QStringLiteral("PRAGMA busy_timeout"), {},
                [](const DatabaseRow& row) { EXPECT_EQ(row.int64("timeout"), 2000); });
        c.query(QStringLiteral("PRAGMA secure_delete"), {},
                [](const DatabaseRow& row) { EXPECT_EQ(row.int64("secure_delete"), 1); });
        // A double-quoted word is an identifier, never a string.
        EXPECT_THROW(c.execute(QStringLiteral("SELECT \"no such column\"")), DatabaseError);
    });
}

TEST_F(DatabaseManagerTest, TheFileAndItsLogAreReadableByTheOwnerOnly) {
    // What the files get must not depend on the umask.
    const mode_t previous = umask(0);
    auto restore = qScopeGuard([&] { umask(previous); });
    DatabaseManager manager(path());
    EXPECT_EQ(fileMode(path()), 0600);
    manager.dbQueue().write([&](DatabaseConnection& c) { insertText(c, "A"); });
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString file = path() + suffix;
        ASSERT_TRUE(QFile::exists(file)) << suffix;
        EXPECT_EQ(fileMode(file), 0600) << suffix;
    }
}

// The file deleted while in use and a new history started at its path: the old manager, still
// held by a read that was under way, must not reach the new file's log, which it would find by
// the path's name.
TEST_F(DatabaseManagerTest, AManagerRetiredForTheFileNowAtItsPathLeavesThatFilesLogAlone) {
    auto old = std::make_unique<DatabaseManager>(path());
    old->dbQueue().write([](DatabaseConnection& c) { insertText(c, "old"); });
    ASSERT_TRUE(QFile::remove(path()));
    old->retire();

    DatabaseManager now(path());
    now.dbQueue().write([](DatabaseConnection& c) { insertText(c, "new"); });
    EXPECT_THROW(rowCount(*old), DatabaseError);
    now.dbQueue().write([](DatabaseConnection& c) { insertText(c, "newer"); });
    old.reset();

    EXPECT_EQ(rowCount(now), 2);
    RawDatabase raw(path());
    EXPECT_EQ(raw.rows("SELECT id FROM clipboardItem ORDER BY id"), QStringList({"new", "newer"}));
}
