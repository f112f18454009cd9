#include "TestFiles.h"

#include "App/AppInfo.h"
#include "Storage/DatabaseError.h"
#include "Storage/FileError.h"
#include "Storage/HistoryStore.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sets (or, with a null value, unsets) an environment variable for the life of the object.
class EnvironmentOverride final {
public:
    EnvironmentOverride(const char* name, const QString& value)
        : m_name(name)
        , m_hadValue(qEnvironmentVariableIsSet(name))
        , m_previous(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~EnvironmentOverride() {
        if (m_hadValue)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    const char* m_name;
    bool m_hadValue;
    QByteArray m_previous;
};

QStringList everythingUnder(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

TEST(AppInfo, SupportDirectoryIsInTheXdgDataHomeAndReadingItCreatesNothing) {
    QTemporaryDir dir;
    const QString dataHome = dir.filePath("data");
    EnvironmentOverride xdg("XDG_DATA_HOME", dataHome);
    EXPECT_EQ(AppInfo::supportDirectory(), dataHome + "/Quillbank");
    EXPECT_EQ(AppInfo::supportDirectory(), AppInfo::supportDirectory());
    EXPECT_TRUE(everythingUnder(dir.path()).isEmpty());
}

TEST(AppInfo, WithoutXdgDataHomeTheSupportDirectoryIsUnderTheHomeFolder) {
    QTemporaryDir home;
    EnvironmentOverride xdg("XDG_DATA_HOME", QString());
    EnvironmentOverride homeVariable("HOME", home.path());
    EXPECT_EQ(AppInfo::supportDirectory(), home.path() + "/.local/share/Quillbank");
    EXPECT_TRUE(everythingUnder(home.path()).isEmpty());
}

TEST(AppInfo, SupportUrlIsOneFixedWebAddress) {
    const QUrl url = AppInfo::supportURL();
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_FALSE(url.host().isEmpty());
    EXPECT_EQ(AppInfo::supportURL(), url);
}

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
