#include "EnvironmentOverride.h"
#include "TestFiles.h"

#include "Storage/DatabaseError.h"
#include "Storage/FileError.h"
#include "Storage/HistoryStore.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(HistoryStoreDefault, CreatesThePrivateSupportFolderTheDatabaseAndTheBlobFolder) {
    const mode_t previous = umask(0);
    auto restore = qScopeGuard([&] { umask(previous); });
    QTemporaryDir dir;
    const QString dataHome = dir.filePath("data");
    EnvironmentOverride xdg("XDG_DATA_HOME", dataHome);

    const std::shared_ptr<HistoryStore> store = HistoryStore::makeDefault();
    const QString support = dataHome + "/Quillbank";
    EXPECT_EQ(fileMode(dataHome), 0777); // the user's own folder, made as the umask has it
    EXPECT_EQ(fileMode(support), 0700);
    EXPECT_EQ(fileMode(support + "/quillbank.sqlite"), 0600);
    EXPECT_EQ(fileMode(support + "/blobs"), 0700);

    const ClipboardItem item =
        store->add(NewClip{ClipboardItemType::pdf, std::nullopt, QByteArray("%PDF"), std::nullopt,
                           QString(64, u'a')},
                   QDateTime::currentDateTimeUtc());
    EXPECT_EQ(store->blobURL(item)->toLocalFile(), support + "/blobs/" + *item.contentPath);

    // A second launch finds everything in place; existing folders keep their modes.
    ASSERT_TRUE(QFile::setPermissions(support, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                   QFileDevice::ExeGroup));
    EXPECT_EQ(HistoryStore::makeDefault()->recentItems(), QList<ClipboardItem>({item}));
    EXPECT_EQ(fileMode(support), 0750);
}

TEST(HistoryStoreDefault, StopsAtTheFirstStepThatFails) {
    QTemporaryDir dir;
    writeFile(dir.filePath("file"), "in the way");
    {
        EnvironmentOverride xdg("XDG_DATA_HOME", dir.filePath("file/data"));
        EXPECT_THROW(HistoryStore::makeDefault(), FileError);
    }
    // A database that cannot be opened: no blob folder is made and the file stays as it was.
    const QString support = dir.filePath("data/Quillbank");
    ASSERT_TRUE(QDir().mkpath(support));
    writeFile(support + "/quillbank.sqlite", "not a database");
    EnvironmentOverride xdg("XDG_DATA_HOME", dir.filePath("data"));
    EXPECT_THROW(HistoryStore::makeDefault(), DatabaseError);
    EXPECT_FALSE(QFile::exists(support + "/blobs"));
    EXPECT_EQ(readFile(support + "/quillbank.sqlite"), "not a database");
}
