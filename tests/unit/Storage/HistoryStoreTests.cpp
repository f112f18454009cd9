#include "StoreFixture.h"
#include "TestFiles.h"

#include "Storage/DatabaseError.h"
#include "Storage/FilePathCoding.h"
#include "Storage/RowDecodingError.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUuid>

#include <sqlite3.h>
#include <thread>

namespace {

const QRegularExpression
    uuidText(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

} // namespace

using HistoryStoreTest = StoreFixture;

TEST_F(HistoryStoreTest, AddOfNewContentStoresAnEntryThatSurvivesAReopen) {
    const NewClip clip = textClip(QStringLiteral("héllo"));
    const ClipboardItem item = m_store->add(clip, at(0));
    EXPECT_TRUE(uuidText.match(item.id).hasMatch()) << item.id.toStdString();
    EXPECT_EQ(item.type, ClipboardItemType::text);
    EXPECT_EQ(item.textContent, clip.textContent);
    EXPECT_EQ(item.contentPath, std::nullopt);
    EXPECT_EQ(item.contentHash, clip.contentHash);
    EXPECT_EQ(item.sourceApp, clip.sourceApp);
    EXPECT_EQ(item.createdAt, at(0));
    EXPECT_EQ(item.lastUsedAt, std::nullopt);
    EXPECT_EQ(item.sizeBytes, 6);
    EXPECT_TRUE(blobFiles().isEmpty());

    // A file list keeps its NUL separators through the database.
    const QString files = FilePathCoding::encode(
        {QUrl::fromLocalFile("/home/me/a.txt"), QUrl::fromLocalFile("/home/me/b c.pdf")});
    NewClip fileClip = textClip(files, std::nullopt);
    fileClip.type = ClipboardItemType::file;
    const ClipboardItem fileItem = m_store->add(fileClip, at(1));

    openStore();
    EXPECT_EQ(m_store->recentItems(), QList<ClipboardItem>({fileItem, item}));
    RawDatabase raw(databasePath());
    EXPECT_EQ(raw.value("SELECT createdAt FROM clipboardItem WHERE type = 'text'"),
              "2024-05-06 07:08:09.123");
}

TEST_F(HistoryStoreTest, AddingTheSameContentAgainMovesItsEntryToTheTopAndKeepsTheRest) {
    const ClipboardItem first = m_store->add(textClip("one"), at(0));
    const ClipboardItem second = m_store->add(textClip("two"), at(1));
    m_store->markUsed(first.id, at(2));

    NewClip again = textClip("one", QStringLiteral("org.example.other"));
    again.type = ClipboardItemType::rtf; // another kind with the same hash changes nothing
    again.textContent = "different text";
    const ClipboardItem refreshed = m_store->add(again, at(3));

    ClipboardItem expected = first;
    expected.createdAt = at(3);
    expected.lastUsedAt = at(2);
    EXPECT_EQ(refreshed, expected);
    EXPECT_EQ(m_store->recentItems(), QList<ClipboardItem>({expected, second}));
}

TEST_F(HistoryStoreTest, ContentWithBytesKeepsOneFileAcrossReCopies) {
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'x');
    const ClipboardItem item = m_store->add(bytesClip(ClipboardItemType::image, png), at(0));
    ASSERT_TRUE(item.contentPath);
    EXPECT_TRUE(uuidText.match(*item.contentPath).hasMatch());
    EXPECT_NE(*item.contentPath, item.id);
    EXPECT_EQ(item.textContent, std::nullopt);
    EXPECT_EQ(item.sizeBytes, png.size());
    EXPECT_EQ(blobFiles(), QStringList({*item.contentPath}));
    EXPECT_EQ(readFile(blobPath(item)), png);
    EXPECT_EQ(m_store->blobData(item), png);
    EXPECT_EQ(m_store->blobURL(item), QUrl::fromLocalFile(blobPath(item)));

    const ClipboardItem again = m_store->add(bytesClip(ClipboardItemType::image, png), at(1));
    EXPECT_EQ(again.contentPath, item.contentPath);
    EXPECT_EQ(again.sizeBytes, item.sizeBytes);
    EXPECT_EQ(blobFiles(), QStringList({*item.contentPath}));
}

TEST_F(HistoryStoreTest, ReCopyOfContentWhoseFileIsGoneWritesANewFile) {
    const QByteArray pdf = "%PDF-1.4 first";
    const ClipboardItem item = m_store->add(bytesClip(ClipboardItemType::pdf, pdf), at(0));
    ASSERT_TRUE(QFile::remove(blobPath(item)));
    EXPECT_EQ(m_store->blobData(item), std::nullopt);
    EXPECT_EQ(m_store->blobURL(item), QUrl::fromLocalFile(blobPath(item)));

    // Same hash, other bytes: the entry takes the new file's name and size.
    NewClip again = bytesClip(ClipboardItemType::pdf, "%PDF-1.4 second, longer");
    again.contentHash = item.contentHash;
    const ClipboardItem refreshed = m_store->add(again, at(1));
    ASSERT_TRUE(refreshed.contentPath);
    EXPECT_NE(refreshed.contentPath, item.contentPath);
    EXPECT_EQ(refreshed.sizeBytes, again.blobData->size());
    EXPECT_EQ(blobFiles(), QStringList({*refreshed.contentPath}));
    EXPECT_EQ(m_store->blobData(refreshed), again.blobData);
    EXPECT_EQ(m_store->recentItems(), QList<ClipboardItem>({refreshed}));
}

TEST_F(HistoryStoreTest, AReCopyWritesOnlyTheColumnsItChanges) {
    // Rows as another tool may have written them: values that read back leniently, one of which
    // cannot be written back in the date text form at all.
    struct Case {
        const char* name;
        const char* textContent;
        const char* lastUsedAt;
        bool withBytes; // the entry's file is gone and the re-copy brings bytes
    };
    const Case cases[] = {
        {"last use just past year 9999 in UTC", "'one'", "'9999-12-31T23:30-01:00'", false},
        {"last use as seconds since 1970", "'one'", "1700000000", false},
        {"text stored as a number", "42", "NULL", false},
        {"a new file for a row with a last use past year 9999", "NULL", "'9999-12-31T23:30-01:00'",
         true},
    };
    const QString columns = QStringLiteral(
        "SELECT id, type, typeof(textContent), textContent, contentPath, contentHash, sourceApp, "
        "createdAt, typeof(lastUsedAt), lastUsedAt, sizeBytes FROM clipboardItem");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openStore([](DatabaseConnection& connection) {
            connection.execute(QStringLiteral("DELETE FROM clipboardItem"), {});
        });
        const QByteArray bytes = "%PDF-1.4 again";
        const NewClip clip = c.withBytes ? bytesClip(ClipboardItemType::pdf, bytes)
                                         : textClip(QStringLiteral("one"));
        RawDatabase raw(databasePath());
        raw.exec(QStringLiteral("INSERT INTO clipboardItem VALUES ('ID-1', '%1', %2, %3, '%4', "
                                "'org.example.editor', '2020-01-01 00:00:00.000', %5, 7)")
                     .arg(c.withBytes ? "pdf" : "text", c.textContent,
                          c.withBytes ? "'GONE'" : "NULL", clip.contentHash, c.lastUsedAt));
        const QString before = raw.value(columns);

        std::optional<ClipboardItem> added;
        EXPECT_NO_THROW(added = m_store->add(clip, at(5)));
        if (!added)
            continue;
        const ClipboardItem& refreshed = *added;
        EXPECT_EQ(refreshed.id, "ID-1");
        EXPECT_EQ(refreshed.createdAt, at(5));

        QStringList expected = before.split(u'|');
        expected[7] = QStringLiteral("2024-05-06 07:08:14.123");
        if (c.withBytes) {
            ASSERT_TRUE(refreshed.contentPath);
            expected[4] = *refreshed.contentPath;
            expected[10] = QString::number(bytes.size());
            EXPECT_EQ(m_store->blobData(refreshed), bytes);
        }
        EXPECT_EQ(raw.value(columns), expected.join(u'|'));
    }
}

TEST_F(HistoryStoreTest, BytesWithTheHashOfAnEntryWithoutFileGiveItOne) {
    const ClipboardItem text = m_store->add(textClip("plain"), at(0));
    NewClip rtf = bytesClip(ClipboardItemType::rtf, "{\\rtf1 plain}", QStringLiteral("other"));
    rtf.contentHash = text.contentHash;
    const ClipboardItem refreshed = m_store->add(rtf, at(1));
    EXPECT_EQ(refreshed.type, ClipboardItemType::text);
    EXPECT_EQ(refreshed.textContent, QStringLiteral("plain"));
    EXPECT_EQ(refreshed.sizeBytes, rtf.blobData->size());
    EXPECT_EQ(m_store->blobData(refreshed), rtf.blobData);
}

TEST_F(HistoryStoreTest, SizeIsTheFileOrElseTheUtf8TextOrElseZero) {
    struct Case {
        const char* name;
        NewClip clip;
        qint64 size;
        bool hasFile;
    };
    NewClip nothing{ClipboardItemType::image, std::nullopt, std::nullopt, std::nullopt,
                    hashOf("nothing")};
    const Case cases[] = {
        {"é", textClip(QStringLiteral("é")), 2, false},
        {"neither text nor bytes", nothing, 0, false},
        {"rtf", bytesClip(ClipboardItemType::rtf, QByteArray(30, 'r'), QStringLiteral("hi")), 30,
         true},
        {"empty text", textClip(QString("")), 0, false},
    };
    for (const Case& c : cases) {
        const ClipboardItem item = m_store->add(c.clip, at(0));
        EXPECT_EQ(item.sizeBytes, c.size) << c.name;
        EXPECT_EQ(item.contentPath.has_value(), c.hasFile) << c.name;
    }
    EXPECT_EQ(blobFiles().size(), 1);
}

TEST_F(HistoryStoreTest, AFailingInsertLeavesNoFile) {
    RawDatabase raw(databasePath());
    raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON clipboardItem "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const NewClip clip = bytesClip(ClipboardItemType::image, "image bytes");
    try {
        m_store->add(clip, at(0));
        FAIL() << "the insert went through";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.extendedResultCode(), SQLITE_CONSTRAINT_TRIGGER);
        EXPECT_EQ(error.message(), "refused");
        EXPECT_TRUE(error.sql().startsWith("INSERT INTO ")) << error.what();
        ASSERT_EQ(error.arguments().size(), 9);
        EXPECT_EQ(error.arguments()[4], DatabaseValue(clip.contentHash));
    }
    EXPECT_TRUE(blobFiles().isEmpty());
    EXPECT_EQ(raw.value("SELECT count(*) FROM clipboardItem"), "0");
}

TEST_F(HistoryStoreTest, AnAddThatCannotStoreItsDateLeavesNothing) {
    EXPECT_THROW(m_store->add(bytesClip(ClipboardItemType::pdf, "%PDF"), QDateTime()),
                 std::invalid_argument);
    EXPECT_TRUE(blobFiles().isEmpty());
    EXPECT_TRUE(m_store->recentItems().isEmpty());
}

TEST_F(HistoryStoreTest, AFailingRefreshLeavesTheRowAndNoNewFile) {
    const QByteArray bytes = "image bytes";
    const ClipboardItem item = m_store->add(bytesClip(ClipboardItemType::image, bytes), at(0));
    ASSERT_TRUE(QFile::remove(blobPath(item)));
    RawDatabase raw(databasePath());
    raw.exec("CREATE TRIGGER refuse BEFORE UPDATE ON clipboardItem "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(m_store->add(bytesClip(ClipboardItemType::image, bytes), at(1)), DatabaseError);
    EXPECT_TRUE(blobFiles().isEmpty());
    EXPECT_EQ(m_store->recentItems(), QList<ClipboardItem>({item}));
}

// Killed between the commit of Clear History and the removal of its files, or between a blob write
// and its commit, the program leaves files that no entry names; the next start removes them, also
// those written a moment ago.
TEST_F(HistoryStoreTest, OpeningRemovesEveryBlobFileThatNoEntryNames) {
    const ClipboardItem named = m_store->add(bytesClip(ClipboardItemType::image, "named"), at(0));
    const ClipboardItem cleared = m_store->add(bytesClip(ClipboardItemType::pdf, "cleared"), at(1));
    RawDatabase(databasePath())
        .exec(QStringLiteral("DELETE FROM clipboardItem WHERE id = '%1'").arg(cleared.id));
    const auto uuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); };
    const auto make = [&](const QString& name) {
        writeFile(blobDirectory() + '/' + name, "copied content");
        return name;
    };
    const QString orphan = make(uuid());
    const QString cutShortWrite = make(uuid() + ".a1B2c3");
    const QString foreign = make("notes.txt");
    // A folder and a link with blob names, the link to a file outside the blob folder.
    const QString folder = uuid();
    ASSERT_TRUE(QDir(blobDirectory()).mkdir(folder));
    writeFile(blobDirectory() + '/' + folder + "/inside", "x");
    const QString outside = m_dir.filePath(uuid());
    writeFile(outside, "outside");
    const QString link = uuid();
    ASSERT_TRUE(QFile::link(outside, blobDirectory() + '/' + link));
    ASSERT_TRUE(blobFiles().contains(*cleared.contentPath));

    openStore();
    QStringList kept = {*named.contentPath, foreign, folder, link};
    kept.sort();
    EXPECT_EQ(blobFiles(), kept);
    EXPECT_FALSE(blobFiles().contains(orphan));
    EXPECT_FALSE(blobFiles().contains(cutShortWrite));
    EXPECT_EQ(readFile(outside), "outside");
    EXPECT_EQ(readFile(blobDirectory() + '/' + folder + "/inside"), "x");
    EXPECT_EQ(m_store->blobData(named), "named");

    // Without the names of every entry, no file is known to be unnamed.
    const QString another = make(uuid());
    openStore([](DatabaseConnection& connection) {
        connection.execute(QStringLiteral("DROP TABLE clipboardItem"), {});
    });
    EXPECT_TRUE(blobFiles().contains(another));
}

// An add writes its file inside its write transaction, before the row that names it. An add of
// another process that holds the database while the store opens keeps its file.
TEST_F(HistoryStoreTest, OpeningLeavesTheFileOfAnAddUnderWayInAnotherProcess) {
    m_store.reset();
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    RawDatabase other(databasePath());
    other.exec("BEGIN IMMEDIATE TRANSACTION");
    writeFile(blobDirectory() + '/' + name, "image bytes");

    openStore();
    EXPECT_TRUE(blobFiles().contains(name));
    other.exec(QStringLiteral("INSERT INTO clipboardItem VALUES ('A', 'image', NULL, '%1', 'h', "
                              "NULL, '2024-01-02 03:04:05.000', NULL, 11)")
                   .arg(name));
    other.exec("COMMIT TRANSACTION");
    openStore();
    EXPECT_EQ(blobFiles(), QStringList({name}));
    EXPECT_EQ(m_store->recentItems().value(0).contentPath, name);
}

TEST_F(HistoryStoreTest, MarkUsedSetsTheLastUseAndKeepsThePlace) {
    const ClipboardItem old = m_store->add(textClip("old"), at(0));
    const ClipboardItem recent = m_store->add(textClip("new"), at(1));
    m_store->markUsed(old.id, at(2));
    m_store->markUsed(QStringLiteral("00000000-0000-0000-0000-000000000000"), at(3));
    ClipboardItem used = old;
    used.lastUsedAt = at(2);
    EXPECT_EQ(m_store->recentItems(), QList<ClipboardItem>({recent, used}));
}

TEST_F(HistoryStoreTest, RecentItemsComeNewestFirstUpToTheLimit) {
    QList<ClipboardItem> added;
    for (int i = 0; i < 4; ++i)
        added.prepend(m_store->add(textClip(QString::number(i)), at(i == 2 ? 10 : i)));
    // Ordered by copy time, not by insertion.
    const QList<ClipboardItem> expected = {added[1], added[0], added[2], added[3]};
    EXPECT_EQ(m_store->recentItems(), expected);
    EXPECT_EQ(m_store->recentItems(2), expected.mid(0, 2));
    EXPECT_EQ(m_store->recentItems(10), expected);
    EXPECT_TRUE(m_store->recentItems(0).isEmpty());
}

TEST_F(HistoryStoreTest, NamesThatAreNotOnePlainFileNameNameNoFile) {
    writeFile(m_dir.filePath("outside"), "private");
    ASSERT_TRUE(QDir(blobDirectory()).mkdir("a"));
    writeFile(blobDirectory() + "/a/b", "nested");
    for (const char* name : {"../outside", "a/b", ".", "..", "", "/etc/passwd"}) {
        ClipboardItem item;
        item.contentPath = QString::fromUtf8(name);
        EXPECT_EQ(m_store->blobURL(item), std::nullopt) << name;
        EXPECT_EQ(m_store->blobData(item), std::nullopt) << name;
    }
    ClipboardItem none;
    EXPECT_EQ(m_store->blobURL(none), std::nullopt);

    // A stored entry with such a name counts as having no file: a re-copy writes a new one and
    // leaves the outside file alone.
    RawDatabase raw(databasePath());
    const NewClip clip = bytesClip(ClipboardItemType::image, "picture");
    raw.exec(QStringLiteral("INSERT INTO clipboardItem VALUES ('ID', 'image', NULL, '../outside', "
                            "'%1', NULL, '2024-01-01 00:00:00.000', NULL, 7)")
                 .arg(clip.contentHash));
    const ClipboardItem refreshed = m_store->add(clip, at(0));
    ASSERT_TRUE(refreshed.contentPath);
    EXPECT_TRUE(uuidText.match(*refreshed.contentPath).hasMatch());
    EXPECT_EQ(m_store->blobData(refreshed), clip.blobData);
    EXPECT_EQ(readFile(m_dir.filePath("outside")), "private");
}

TEST_F(HistoryStoreTest, FilesAndFoldersAreReadableByTheOwnerOnly) {
    const mode_t previous = umask(0);
    auto restore = qScopeGuard([&] { umask(previous); });
    const QString folder = m_dir.filePath("fresh/blobs");
    BlobStore blobs(folder);
    EXPECT_EQ(fileMode(folder), 0700);
    EXPECT_EQ(fileMode(m_dir.filePath("fresh")), 0777); // a parent folder as the umask has it
    const QString name = blobs.write("secret bytes");
    EXPECT_EQ(fileMode(folder + '/' + name), 0600);
    EXPECT_EQ(readFile(folder + '/' + name), "secret bytes");
    // An existing folder is used as it is.
    EXPECT_NO_THROW(BlobStore again(folder));
}

TEST_F(HistoryStoreTest, ABlobFolderThatCannotBeCreatedFails) {
    writeFile(m_dir.filePath("file"), "not a folder");
    EXPECT_THROW(BlobStore(m_dir.filePath("file")), std::exception);
    EXPECT_THROW(BlobStore(m_dir.filePath("file/blobs")), std::exception);
}

TEST_F(HistoryStoreTest, SeveralThreadsCanUseTheStoreAtOnce) {
    constexpr int threads = 4;
    constexpr int perThread = 25;
    std::vector<std::thread> workers;
    std::atomic<int> failures = 0;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                try {
                    const QString text = QStringLiteral("%1-%2").arg(t).arg(i);
                    m_store->add(i % 2 ? textClip(text)
                                       : bytesClip(ClipboardItemType::pdf, text.toUtf8()),
                                 at(i));
                    m_store->recentItems(10);
                    m_store->enforceLimit(1000);
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(m_store->recentItems().size(), threads * perThread);
    EXPECT_EQ(blobFiles().size(), threads * ((perThread + 1) / 2));
}

// Rows another program could have written; a lax table lets even the NULLs in.
TEST(HistoryStoreDecoding, ARowThatDoesNotDecodeFailsTheWholeRead) {
    struct Case {
        const char* name;
        const char* values; // id, type, textContent, contentPath, contentHash, sourceApp,
                            // createdAt, lastUsedAt, sizeBytes
    };
    const Case cases[] = {
        {"unknown kind", "'B', 'png', NULL, NULL, 'hb', NULL, '2024-01-01 00:00:00.000', NULL, 1"},
        {"kind in capitals", "'B', 'TEXT', 'x', NULL, 'hb', NULL, '2024-01-01', NULL, 1"},
        {"NULL size", "'B', 'text', 'x', NULL, 'hb', NULL, '2024-01-01', NULL, NULL"},
        {"NULL copy time", "'B', 'text', 'x', NULL, 'hb', NULL, NULL, NULL, 1"},
        {"unreadable copy time", "'B', 'text', 'x', NULL, 'hb', NULL, '2024-13-45', NULL, 1"},
        {"unreadable last use", "'B', 'text', 'x', NULL, 'hb', NULL, '2024-01-01', 'later', 1"},
        {"NULL id", "NULL, 'text', 'x', NULL, 'hb', NULL, '2024-01-01', NULL, 1"},
        {"NULL hash", "'B', 'text', 'x', NULL, NULL, NULL, '2024-01-01', NULL, 1"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("quillbank.sqlite");
        {
            RawDatabase raw(path);
            raw.exec("CREATE TABLE quillbank_migrations (identifier TEXT NOT NULL PRIMARY KEY)");
            raw.exec("INSERT INTO quillbank_migrations VALUES ('v1_createClipboardItem')");
            raw.exec("CREATE TABLE clipboardItem (id, type, textContent, contentPath, contentHash, "
                     "sourceApp, createdAt, lastUsedAt, sizeBytes)");
            // The good row is the newest: it is read before the bad one.
            raw.exec("INSERT INTO clipboardItem VALUES ('A', 'text', NULL, NULL, 'ha', NULL, "
                     "'2025-01-01 00:00:00.000', NULL, 0)");
            raw.exec(QStringLiteral("INSERT INTO clipboardItem VALUES (%1)").arg(c.values));
        }
        HistoryStore store(std::make_unique<DatabaseManager>(path),
                           std::make_unique<BlobStore>(dir.filePath("blobs")));
        EXPECT_THROW(store.recentItems(), RowDecodingError) << c.name;
        const QList<ClipboardItem> newest = store.recentItems(1);
        ASSERT_EQ(newest.size(), 1) << c.name;
        // NULL in the four optional columns reads as absent.
        EXPECT_EQ(newest[0].textContent, std::nullopt);
        EXPECT_EQ(newest[0].contentPath, std::nullopt);
        EXPECT_EQ(newest[0].sourceApp, std::nullopt);
        EXPECT_EQ(newest[0].lastUsedAt, std::nullopt);
    }
}
